import type { OfficialAgentEvent } from "@/lib/official-agents";
import { expect, test, vi } from "vitest";
import { AgentSession } from "./session";

function setUp() {
  const starts: { emit: (event: OfficialAgentEvent) => void; answer: (id: string | null) => void }[] = [];
  const runtime = {
    prepare: vi.fn(async () => null),
    connected: vi.fn(async () => false),
    start: (_agent: string, _connectOnly: boolean, emit: (event: OfficialAgentEvent) => void) =>
      new Promise<string | null>((answer) => starts.push({ emit, answer })),
    input: vi.fn(async () => null),
    close: vi.fn(async () => {}),
  };
  const onUsable = vi.fn();
  const session = new AgentSession("claude", runtime, onUsable);

  function begin(connectOnly = false) {
    const started = session.start(connectOnly);
    const { emit, answer } = starts.at(-1)!;
    return { emit, answer: (id: string | null) => (answer(id), started) };
  }
  async function beginReady(id: string) {
    const attempt = begin();
    attempt.emit({ kind: "ready" });
    await attempt.answer(id);
    return attempt;
  }
  return { session, runtime, onUsable, begin, beginReady };
}

test("a turn joins streamed text, splits it at tools and settles a permission", async () => {
  const { session, runtime, beginReady } = setUp();
  const { emit } = await beginReady("s1");
  expect(await session.prompt("hi")).toBe(true);
  emit({ kind: "text", text: "Let me " });
  emit({ kind: "text", text: "look." });
  emit({ kind: "tool", text: "ls" });
  emit({ kind: "text", text: "Done." });
  for (const title of ["old", "new"]) emit({ kind: "permission", id: "p", title, input: null, options: [] });

  const { entries, permissions } = session.snapshot();
  expect(entries.map(({ role, text }) => `${role}: ${text}`)).toEqual([
    "You: hi",
    "Agent: Let me look.",
    "Tool: ls",
    "Agent: Done.",
  ]);
  expect(permissions.map(({ title }) => title)).toEqual(["new"]);

  await session.decide(permissions[0]!, "allow");
  expect(runtime.input).toHaveBeenLastCalledWith({
    id: "s1",
    input: { kind: "decide", id: "p", option: "allow" },
  });
  expect(session.snapshot()).toMatchObject({ phase: "working", permissions: [] });
});

test("a sign-in that ends before its start has answered is not closed again", async () => {
  const { session, runtime, onUsable, begin } = setUp();
  const attempt = begin(true);
  attempt.emit({ kind: "connected" });
  await attempt.answer("s1");
  expect(session.snapshot()).toMatchObject({ phase: "idle", signedIn: true, sessionId: null });
  expect(onUsable).toHaveBeenCalledOnce();
  expect(runtime.close).not.toHaveBeenCalled();
});

test.each(["finish", "leave"] as const)(
  "after %s, a late start is closed and changes nothing",
  async (end) => {
    const { session, runtime, begin, beginReady } = setUp();
    const abandoned = begin();
    await session[end]();
    await beginReady("new");
    abandoned.emit({ kind: "auth", text: "Sign in again." });
    await abandoned.answer("old");
    expect(runtime.close.mock.calls).toEqual([["old"]]);
    expect(session.snapshot()).toMatchObject({ phase: "ready", sessionId: "new", error: "" });
  },
);

test("refused calls leave the session usable", async () => {
  const { session, runtime, beginReady } = setUp();
  const { emit } = await beginReady("s1");
  runtime.input.mockRejectedValueOnce("Agent is busy.");
  expect(await session.prompt("hi")).toBe(false);
  expect(session.snapshot()).toMatchObject({ phase: "ready", error: "Agent is busy." });

  await session.prompt("hi");
  runtime.input.mockRejectedValueOnce("No turn is running.");
  const cancelled = session.cancelTurn();
  emit({ kind: "ready" });
  await cancelled;
  expect(session.snapshot().phase).toBe("ready");

  runtime.close.mockRejectedValueOnce("Could not close.");
  await session.finish();
  expect(session.snapshot()).toMatchObject({ sessionId: "s1", error: "Could not close." });
});
