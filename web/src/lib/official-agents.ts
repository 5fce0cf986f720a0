import { invoke, openChannel } from "./bridge/transport";

export const officialAgents = {
  claude: { name: "Claude Code", install: "https://code.claude.com/docs/en/setup" },
  antigravity: { name: "Antigravity", install: "https://antigravity.google/docs/cli-getting-started" },
} as const;

export type OfficialAgent = keyof typeof officialAgents;

export type AgentPermission = {
  kind: "permission";
  id: string;
  title: string | null;
  input: unknown;
  options: { optionId: string; name: string; kind: string }[];
};

export type AgentEvent =
  | { kind: "auth" | "text" | "tool" | "turnError"; text: string }
  | { kind: "ready" | "connected" }
  | AgentPermission
  | { kind: "closed"; error: string | null };

export type AgentInput =
  { kind: "prompt"; text: string } | { kind: "cancel" } | { kind: "decide"; id: string; option: string };

/** Answers with the session's id, or with null when no session was started. */
async function start(agent: OfficialAgent, connectOnly: boolean, onEvent: (event: AgentEvent) => void) {
  const channel = await openChannel<AgentEvent>((event) => {
    if (event.kind === "closed") channel.close();
    onEvent(event);
  });
  try {
    return await invoke<string | null>("official_agent_start", { agent, connectOnly, events: channel.id });
  } catch (error) {
    channel.close();
    throw error;
  }
}

export const officialRuntime = {
  prepare: (agent: OfficialAgent) => invoke("official_agent_prepare", { agent }),
  connected: (agent: OfficialAgent) => invoke<boolean>("official_agent_connected", { agent }),
  start,
  input: (id: string, input: AgentInput) => invoke("official_agent_input", { id, input }),
  close: (id: string) => invoke("official_agent_close", { id }),
};
