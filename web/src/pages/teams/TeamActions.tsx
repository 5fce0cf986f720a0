import { Button } from "@tavix/ui-web";
import { Kanban, Megaphone, Plus, Trash2 } from "lucide-react";
import { Link } from "react-router";
import { DeleteWorkforceDialog } from "@/components/DeleteWorkforceDialog";
import type { TeamTemplate } from "@/lib/bridge/teams";
import { newAnnouncementPath, teamQuery } from "@/lib/paths";
import { installLabel, missingCount } from "./team-status";

type Props = { team: TeamTemplate; busy: boolean; onInstall: () => void; onDelete: () => Promise<void> };

export function TeamActions({ team, busy, onInstall, onDelete }: Props) {
  const missing = missingCount(team);
  return (
    <div className="flex flex-wrap gap-2">
      {missing > 0 ? (
        <Button disabled={busy} onClick={onInstall}>
          <Plus /> {busy ? "Adding…" : installLabel(team)}
        </Button>
      ) : (
        <>
          <Button
            variant="outline"
            render={<Link to={`/execution?view=kanban&team=${encodeURIComponent(team.id)}`} />}
          >
            <Kanban /> Team board
          </Button>
          <Button render={<Link to={newAnnouncementPath + teamQuery(team.id)} />}>
            <Megaphone /> Brief team
          </Button>
        </>
      )}
      {missing < team.members.length && (
        <DeleteWorkforceDialog
          name={team.name}
          description="All agents in this team and their missions and transcripts are removed from this machine."
          onDelete={onDelete}
          trigger={
            <Button variant="outline" disabled={busy}>
              <Trash2 /> Delete team
            </Button>
          }
        />
      )}
    </div>
  );
}
