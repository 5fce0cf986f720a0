import type { AgentRow } from "./bridge/chat";

/** An agent's name, with a neutral word for one that is unknown or not loaded yet. */
export function agentName(agents: AgentRow[] | null, botId: string): string {
  return agents?.find((agent) => agent.botId === botId)?.name ?? "Agent";
}
