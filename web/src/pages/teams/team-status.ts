import type { TeamTemplate } from "@/lib/bridge/teams";

export const missingCount = ({ members }: TeamTemplate) => members.filter(({ botId }) => !botId).length;

export function teamStatus(team: TeamTemplate): string {
  const [missing, total] = [missingCount(team), team.members.length];
  if (missing === 0) return "Added";
  return missing === total ? `${total} agents` : `${total - missing} of ${total} added`;
}

export function installLabel(team: TeamTemplate): string {
  const missing = missingCount(team);
  if (missing === team.members.length) return `Add ${missing} agents`;
  return `Restore ${missing} ${missing === 1 ? "agent" : "agents"}`;
}
