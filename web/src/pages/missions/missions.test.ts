import { expect, test } from "vitest";
import { installFakeShell } from "@/test/fake-shell";
import { loadMissions } from "./missions";

test("missions of all agents are joined newest first, ties keeping their order", async () => {
  installFakeShell({
    chat_running_threads: () => ["b1"],
    chat_threads_list: ({ botId }: { botId: string }) =>
      [1, 2].map((day) => ({ id: botId + day, updatedAt: `2026-01-0${day}T00:00:00Z` })),
  });
  const missions = await loadMissions([
    { botId: "a", name: "Ada" },
    { botId: "b", name: "Bob" },
  ]);
  expect(missions.map(({ id, agentName, running }) => [id, agentName, running])).toEqual([
    ["a2", "Ada", false],
    ["b2", "Bob", false],
    ["a1", "Ada", false],
    ["b1", "Bob", true],
  ]);
});
