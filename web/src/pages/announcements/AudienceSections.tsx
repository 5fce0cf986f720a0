import { ErrorLine } from "@/components/ErrorLine";
import { DraftSuggestions } from "@/components/Suggestions";
import { ToggleChip } from "@/components/ToggleChip";
import type { RosterView } from "@/lib/bridge/announcements";
import { cn, Spinner } from "@tavix/ui-web";
import { Sparkles } from "lucide-react";
import {
  type Audience,
  EVERYONE,
  onlyTeams,
  type Selection,
  toggleAgent,
  toggleTeam,
  withRoles,
} from "./selection";

type SectionProps = {
  selection: Selection;
  disabled: boolean;
  onSelect: (selection: Selection) => void;
};

export function TeamsSection({
  roster,
  brief,
  selection,
  disabled,
  onSelect,
}: SectionProps & { roster: RosterView; brief: string }) {
  const options = roster.teams.filter(({ members }) => members.length <= roster.limit);
  const context = options.map(({ id, name, members }) => {
    const agents = roster.agents.filter((agent) => members.includes(agent.id));
    return { id, name, members: withRoles(roster, agents) };
  });

  return (
    <section aria-label="Teams" className="flex flex-col gap-2">
      <h2 className="text-sm font-medium">Teams</h2>
      <div className="flex flex-wrap gap-1.5">
        <ToggleChip
          label="Everyone"
          pressed={!selection.teams}
          disabled={disabled}
          onClick={() => onSelect(EVERYONE)}
        />
        {roster.teams.map((team) => (
          <ToggleChip
            key={team.id}
            label={team.name}
            pressed={selection.teams?.includes(team.id) ?? false}
            disabled={disabled}
            onClick={() => onSelect(toggleTeam(selection, team))}
          />
        ))}
      </div>
      {options.length > 0 && (
        <div className="hidden gap-2 has-[button]:flex">
          <Sparkles className="mt-1.5 size-4 shrink-0 text-muted-foreground" />
          <div className="min-w-0">
            <DraftSuggestions
              label="Suggested teams for this brief"
              request={{ field: "team", draft: brief, context }}
              options={Object.fromEntries(options.map(({ id, name }) => [id, name]))}
              disabled={disabled || !brief.trim()}
              onChoose={(id) => onSelect(onlyTeams([id]))}
            />
          </div>
        </div>
      )}
    </section>
  );
}

export function ParticipantsSection({
  roster,
  audience,
  selection,
  disabled,
  onSelect,
}: SectionProps & { roster: RosterView | null; audience: Audience }) {
  return (
    <section aria-label="Participants" className="flex flex-col gap-2">
      <div className="flex items-baseline justify-between">
        <h2 className="text-sm font-medium">Participants</h2>
        <span
          aria-live="polite"
          className={cn(
            "text-xs tabular-nums",
            audience.overLimit ? "text-destructive" : "text-muted-foreground",
          )}
        >
          {roster && `${audience.recipients.length} / ${roster.limit}`}
        </span>
      </div>
      {audience.overLimit && <ErrorLine error={`Select up to ${roster?.limit} participants.`} />}
      {!roster && <Spinner />}
      {roster?.agents.length === 0 && <p className="text-sm text-muted-foreground">No configured agents.</p>}
      <div className="flex flex-wrap gap-1.5">
        {audience.participants.map(({ id, name }) => (
          <ToggleChip
            key={id}
            label={name}
            pressed={!selection.excluded.includes(id)}
            disabled={disabled}
            onClick={() => onSelect(toggleAgent(selection, id))}
          />
        ))}
      </div>
    </section>
  );
}
