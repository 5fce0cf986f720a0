import { chat, type Thread } from "@/lib/bridge/chat";

export type Mission = Thread & { running: boolean; agentName?: string };

/** The threads of the given agents, the most recently updated first. */
export async function loadMissions(agents: { botId: string; name?: string }[]): Promise<Mission[]> {
  const [running, lists] = await Promise.all([
    chat.runningThreads(),
    Promise.all(
      agents.map(async ({ botId, name }) =>
        (await chat.listThreads({ botId })).map((thread) => ({ ...thread, agentName: name })),
      ),
    ),
  ]);
  return lists
    .flat()
    .map((thread) => ({ ...thread, running: running.includes(thread.id) }))
    .sort((a, b) => Number(a.updatedAt < b.updatedAt) - Number(a.updatedAt > b.updatedAt));
}
