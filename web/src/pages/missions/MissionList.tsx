import { cn } from "@tavix/ui-web";
import { History } from "lucide-react";
import { useNavigate } from "react-router";
import { MissionRow } from "@/components/MissionRow";
import { Caption, EmptyState, ListCard } from "@/components/PanelPage";
import { threadPath } from "@/lib/paths";
import type { Mission } from "./missions";

type Props = {
  missions: Mission[] | null;
  emptyText: string;
  /** Loads the missions again. */
  onChange: () => void;
};

export function MissionList({ missions, emptyText, onChange }: Props) {
  const navigate = useNavigate();
  if (missions?.length === 0) return <EmptyState icon={History}>{emptyText}</EmptyState>;

  return (
    <ListCard>
      {missions?.map((mission) => (
        <li key={mission.id}>
          <MissionRow
            mission={mission}
            running={mission.running}
            onOpen={() => navigate(threadPath(mission.botId, mission.id))}
            onStopped={onChange}
          >
            <span
              className={cn(
                "size-1.5 shrink-0 rounded-full",
                mission.running ? "bg-status-working" : "bg-accent",
              )}
            />
            <Caption title={mission.title || "New mission"} detail={mission.agentName} />
            {mission.running && <span className="sr-only">Running</span>}
          </MissionRow>
        </li>
      ))}
    </ListCard>
  );
}
