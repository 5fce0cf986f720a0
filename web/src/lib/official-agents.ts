import { commands, type OfficialAgentEvent } from "./bridge/bindings";
import { openChannel } from "./bridge/transport";

export const officialAgents = {
  claude: { name: "Claude Code", install: "https://code.claude.com/docs/en/setup" },
  antigravity: { name: "Antigravity", install: "https://antigravity.google/docs/cli-getting-started" },
} as const;

export type OfficialAgent = keyof typeof officialAgents;

export type { OfficialAgentEvent, OfficialAgentInput } from "./bridge/bindings";
export type AgentPermission = Extract<OfficialAgentEvent, { kind: "permission" }>;

const startSession = commands.officialAgentStart;
const closeSession = commands.officialAgentClose;

/** How to release the event channel of each open session. */
const channels = new Map<string, () => void>();

function releaseChannel(id: string): void {
  channels.get(id)?.();
  channels.delete(id);
}

/** Answers with the session's id, or with null when no session was started. */
async function start(
  agent: OfficialAgent,
  connectOnly: boolean,
  onEvent: (event: OfficialAgentEvent) => void,
) {
  let id: string | null = null;
  let ended = false;
  const channel = await openChannel<OfficialAgentEvent>((event) => {
    ended ||= ["connected", "auth", "closed"].includes(event.kind);
    if (ended && id !== null) releaseChannel(id);
    onEvent(event);
  });
  try {
    id = await startSession({ agent, connectOnly, events: channel.id });
    return id;
  } finally {
    if (id === null || ended) channel.close();
    else channels.set(id, channel.close);
  }
}

/** No event follows a close, so nothing else would release the channel. */
async function close(id: string): Promise<void> {
  await closeSession({ id });
  releaseChannel(id);
}

export const officialRuntime = {
  prepare: commands.officialAgentPrepare,
  connected: commands.officialAgentConnected,
  start,
  input: commands.officialAgentInput,
  close,
};
