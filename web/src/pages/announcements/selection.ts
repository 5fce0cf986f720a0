import type { Recipient, RosterView } from "@/lib/bridge/announcements";

type Team = RosterView["teams"][number];

/** Who an announcement goes to. */
export type Selection = {
  /** null selects everyone; an empty list selects nobody. */
  teams: string[] | null;
  excluded: string[];
};

export const EVERYONE: Selection = { teams: null, excluded: [] };

export function onlyTeams(teams: string[]): Selection {
  return { teams, excluded: [] };
}

function toggled(ids: string[], id: string): string[] {
  return ids.includes(id) ? ids.filter((other) => other !== id) : [...ids, id];
}

export function toggleTeam(selection: Selection, team: Team): Selection {
  return {
    teams: toggled(selection.teams ?? [], team.id),
    excluded: selection.excluded.filter((id) => !team.members.includes(id)),
  };
}

export function toggleAgent(selection: Selection, botId: string): Selection {
  return { ...selection, excluded: toggled(selection.excluded, botId) };
}

/** The selection that reaches exactly the recipients of an earlier announcement. */
export function selectionOf(roster: RosterView, earlier: Recipient[]): Selection {
  const ids = earlier.map(({ id }) => id);
  const teams = roster.teams.filter((team) => team.members.some((id) => ids.includes(id)));
  const covered = teams.length > 0 && ids.every((id) => teams.some((team) => team.members.includes(id)));
  return {
    teams: covered ? teams.map(({ id }) => id) : null,
    excluded: roster.agents.map(({ id }) => id).filter((id) => !ids.includes(id)),
  };
}

export function audienceOf(roster: RosterView | null, selection: Selection) {
  const teams = roster?.teams.filter(({ id }) => selection.teams?.includes(id)) ?? [];
  const participants =
    roster?.agents.filter(({ id }) => !selection.teams || teams.some((team) => team.members.includes(id))) ??
    [];
  const recipients = participants.filter(({ id }) => !selection.excluded.includes(id));
  return { teams, participants, recipients, overLimit: roster !== null && recipients.length > roster.limit };
}

export type Audience = ReturnType<typeof audienceOf>;

/** Agents as a suggestion request describes them. */
export function withRoles(roster: RosterView | null, agents: Recipient[]) {
  return agents.map(({ id, name }) => ({ name, role: roster?.rolesByAgent[id] }));
}
