import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { deferred, installFakeShell } from "@/test/fake-shell";
import { useBrowser } from "./bridge/browser";
import { chat } from "./bridge/chat";
import { useSystem } from "./bridge/system";
import { useChatGptSignIn } from "./use-chatgpt-sign-in";
import { useLive } from "./use-live";
import { useTranscriptSearch } from "./use-transcript-search";

const pass = (milliseconds: number) => act(() => vi.advanceTimersByTimeAsync(milliseconds));

describe("useLive", () => {
  it("reloads once after a burst of events, keeps its data through a failure and lets go at the end", async () => {
    vi.useFakeTimers();
    const shell = installFakeShell({ chat_running_threads: () => ["a"] });
    const { result, unmount } = renderHook(() => useLive(chat.runningThreads));

    shell.handlers.chat_running_threads = () => Promise.reject("the database is locked");
    for (let event = 0; event < 10; event++) {
      await shell.emit("chat://activity");
      await pass(399);
    }
    expect(shell.callsOf("chat_running_threads")).toHaveLength(1);
    await pass(1);
    expect(result.current).toMatchObject({ data: ["a"], error: "the database is locked" });

    unmount();
    await pass(0);
    expect(shell.listenerCount()).toBe(0);
  });

  it("reloads once when a turn's text starts to stream, and again for the next turn", async () => {
    vi.useFakeTimers();
    const shell = installFakeShell({ chat_running_threads: () => [] });
    renderHook(() => useLive(chat.runningThreads));
    await pass(0);
    const turn = async () => {
      for (let piece = 0; piece < 5; piece++) {
        await shell.emit("chat://delta", { threadId: "t", text: "word " });
        await pass(200);
      }
    };

    await turn();
    expect(shell.callsOf("chat_running_threads")).toHaveLength(2);
    await shell.emit("chat://done", { threadId: "t", messageId: "m" });
    await pass(400);
    await turn();
    expect(shell.callsOf("chat_running_threads")).toHaveLength(4);
  });

  it("drops an answer that a newer load has overtaken", async () => {
    const slow = deferred<string>();
    const { result, rerender } = renderHook(
      (key: string) => useLive(async () => (key === "old" ? slow.promise : key), key),
      { initialProps: "old" },
    );
    rerender("new");
    await waitFor(() => expect(result.current.data).toBe("new"));
    await slow.resolve("old");
    expect(result.current.data).toBe("new");
  });
});

it("shows the system setting that is in force, not the one that was asked for", async () => {
  const off = () => false;
  installFakeShell({
    autostart_get: off,
    autostart_set: off,
    background_get: off,
    global_shortcut_get: () => null,
  });
  const { result } = renderHook(useSystem);
  await waitFor(() => expect(result.current).not.toBeNull());
  await act(() => result.current!.setAutostart(true));
  expect(result.current?.autostart).toBe(false);
});

it("polls the browser extension's state and keeps it while the answers stay the same", async () => {
  vi.useFakeTimers();
  const answer = { connected: false, hostPath: "/host", extensionDir: "/extension" };
  const shell = installFakeShell({ browser_state: () => ({ ...answer }) });
  const { result } = renderHook(useBrowser);
  await pass(0);
  const first = result.current;
  await pass(10_000);
  expect(shell.callsOf("browser_state")).toHaveLength(3);
  expect(result.current).toBe(first);

  answer.connected = true;
  await pass(5_000);
  expect(result.current).toEqual(answer);
});

it("keeps with the transcript hits the query that found them, until the new text is answered", async () => {
  vi.useFakeTimers();
  installFakeShell({ chat_search: ({ query }: { query: string }) => [{ snippet: `a [${query}] b` }] });
  const { result, rerender } = renderHook((text: string) => useTranscriptSearch(text, 5), {
    initialProps: "deploy ",
  });
  await pass(200);
  expect(result.current).toMatchObject({ query: "deploy", hits: [{ snippet: "a [deploy] b" }] });
  rerender("depl");
  await pass(100);
  expect(result.current?.query).toBe("deploy");
  await pass(100);
  expect(result.current).toMatchObject({ query: "depl", hits: [{ snippet: "a [depl] b" }] });
});

describe("useChatGptSignIn", () => {
  function begin(statuses: object[]) {
    vi.useFakeTimers();
    const started = deferred<{ attemptId: string }>();
    const shell = installFakeShell({
      chat_chatgpt_sign_in: () => started.promise,
      chat_chatgpt_sign_in_status: () => statuses.shift(),
      chat_chatgpt_sign_in_cancel: () => null,
    });
    const reports: string[] = [];
    const hook = renderHook(() =>
      useChatGptSignIn(
        () => reports.push("changed"),
        (error) => reports.push(error),
      ),
    );
    act(() => void hook.result.current.start());
    const cancels = () => shell.callsOf("chat_chatgpt_sign_in_cancel").length;
    return { ...hook, reports, cancels, answer: () => started.resolve({ attemptId: "1" }) };
  }

  it.each([
    [{ status: "ready" }, "changed", 0],
    [{ status: "error", error: null }, "Couldn't sign in.", 1],
    [{ status: "odd" }, "Couldn't read sign-in status.", 1],
  ])("polls until %j", async (last, report, cancelled) => {
    const { result, answer, reports, cancels } = begin([{ status: "pending" }, last]);
    await answer();
    expect(result.current.pending).toBe(true);
    await pass(1000);
    expect([result.current.pending, reports, cancels()]).toEqual([false, [report], cancelled]);
  });

  it.each([
    ["cancelled", ["changed"]],
    ["left", []],
  ])("withdraws an attempt that was %s before it had an id", async (how, expected) => {
    const { result, unmount, answer, reports, cancels } = begin([]);
    act(how === "left" ? unmount : result.current.cancel);
    await answer();
    expect([reports, cancels()]).toEqual([expected, 1]);
  });
});
