import type { BotDashboardView } from "./bridge/chat";

/** An agent's name, with a neutral word for one that is unknown or not loaded yet. */
export function agentName(agents: BotDashboardView[] | null, botId: string): string {
  return agents?.find((agent) => agent.botId === botId)?.name ?? "Agent";
}
