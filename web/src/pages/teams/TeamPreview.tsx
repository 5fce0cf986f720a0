import { Button, cn } from "@tavix/ui-web";
import { Check, MessageCircle } from "lucide-react";
import { useState } from "react";
import { Link } from "react-router";
import { ListButton } from "@/components/ListButton";
import { OfficeStage } from "@/components/office/OfficeStage";
import { Caption } from "@/components/PanelPage";
import { WorkforceAvatar } from "@/components/WorkforceAvatar";
import type { TeamMember, TeamTemplate } from "@/lib/bridge/teams";
import { newMissionPath } from "@/lib/paths";

export function TeamPreview({ team: { id, members } }: { team: TeamTemplate }) {
  const [selectedKey, setSelectedKey] = useState(members[0]?.key);
  const figureOf = (member: TeamMember) => member.botId ?? `${id}-${member.key}`;
  const selected = members.find(({ key }) => key === selectedKey);

  return (
    <div className="grid flex-1 gap-4 md:grid-cols-[minmax(0,1fr)_21rem]">
      <section
        aria-label="Team preview"
        className="relative min-h-96 overflow-hidden rounded-xl border bg-card"
      >
        <div className="absolute inset-0">
          <OfficeStage
            meeting
            gathered
            rows={members.map((member) => ({ botId: figureOf(member), name: member.name, working: false }))}
            selectedBotId={selected && figureOf(selected)}
            onSelect={(figure) => setSelectedKey(members.find((member) => figureOf(member) === figure)?.key)}
          />
        </div>
      </section>
      <section aria-label="Roles" className="rounded-xl border bg-card p-1.5">
        {members.map((member) => (
          <Role
            key={member.key}
            member={member}
            expanded={member === selected}
            onSelect={() => setSelectedKey(member.key)}
          />
        ))}
      </section>
    </div>
  );
}

type RoleProps = { member: TeamMember; expanded: boolean; onSelect: () => void };

function Role({ member: { name, setup, botId }, expanded, onSelect }: RoleProps) {
  return (
    <div className={cn("rounded-lg", expanded && "bg-white/5")}>
      <ListButton
        aria-expanded={expanded}
        className="p-2 aria-expanded:hover:bg-transparent"
        onClick={onSelect}
      >
        <WorkforceAvatar name={name} />
        <Caption title={name} />
        {botId && <Check className="mr-1 size-4 shrink-0 text-success" />}
      </ListButton>
      {expanded && (
        <div className="flex flex-col items-start gap-2 px-3 pt-1 pb-3 text-[0.8125rem] leading-relaxed">
          <p>{setup.duties}</p>
          <p className="text-muted-foreground">{setup.boundaries}</p>
          {botId && (
            <Button variant="outline" size="sm" render={<Link to={newMissionPath(botId)} />}>
              <MessageCircle /> Chat
            </Button>
          )}
        </div>
      )}
    </div>
  );
}
