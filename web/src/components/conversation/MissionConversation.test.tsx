import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import type { ReactNode } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { createMissionDrafts } from "@/lib/mission-drafts";
import { installChatBackEnd } from "@/test/chat-back-end";
import { deferred } from "@/test/fake-shell";
import { MissionConversation } from "./MissionConversation";

const drawn = vi.hoisted((): string[] => []);
const prepared = vi.hoisted((): string[] => []);
const scrolledFor = vi.hoisted((): string[] => []);
vi.mock("@tavix/chat-ui", () => ({
  ChatMarkdown: ({ text }: { text: string }) => (drawn.push(text), text),
  holdsWideBlock: () => false,
  MarkdownThread: ({ children }: { children: ReactNode }) => children,
  nextDrawnText: (drawn: string, text: string, limit: number) =>
    text.length - drawn.length <= limit ? text : text.slice(0, drawn.length + limit),
  prepareMarkdown: (text: string) => (prepared.push(text), text.length),
  scrollListForKey: (list: HTMLElement, event: KeyboardEvent) => {
    scrolledFor.push(`${list.getAttribute("aria-label")} ${event.key}`);
    event.preventDefault();
    return true;
  },
}));

let backEnd: ReturnType<typeof installChatBackEnd>;
beforeEach(() => void (backEnd = installChatBackEnd()));

async function open(threadId?: string) {
  const office = {
    working: false,
    visible: true,
    focusRequest: 0,
    drafts: createMissionDrafts(),
    onSendAccepted: vi.fn(),
    onCreated: vi.fn(),
    onNew: vi.fn(),
    onClose: vi.fn(),
  };
  render(<MissionConversation botId="ada" initialThreadId={threadId} office={office} />, {
    wrapper: MemoryRouter,
  });
  await screen.findByRole("heading", { name: "Ada" });
  return office;
}

const field = () => screen.getByLabelText<HTMLTextAreaElement>("Message");
const transcript = () => screen.getByRole("log").textContent;
const press = async (name: string) => userEvent.click(await screen.findByRole("button", { name }));

describe("sending", () => {
  it("sends once for a double Enter, after making the thread and setting its place", async () => {
    backEnd.handlers.chat_settings_get = () => ({ defaultModel: "", hasE2bKey: true });
    backEnd.handlers.chat_thread_environment_set = () => expect(backEnd.callsOf("chat_send")).toEqual([]);
    const office = await open();
    await press("Mission options");
    await press("Cloud computer");
    await userEvent.type(field(), " Hello ");
    act(() => [1, 2].forEach(() => fireEvent.keyDown(field(), { key: "Enter" })));

    await waitFor(() => expect(transcript()).toBe("HelloThinking…"));
    expect(backEnd.callsOf("chat_send")).toEqual([
      { threadId: "t", content: "Hello", model: null, attachments: null },
    ]);
    expect(backEnd.callsOf("chat_thread_environment_set")).toEqual([{ threadId: "t", environment: "e2b" }]);
    expect(office.onCreated).toHaveBeenCalledExactlyOnceWith("t");
    expect([field().value, office.drafts.get("agent:ada").text]).toEqual(["", ""]);
  });

  it("keeps the text and the files of a refused send", async () => {
    backEnd.handlers.chat_send = () => Promise.reject("A turn is already running in this mission.");
    await open();
    await userEvent.upload(screen.getByLabelText("Choose attachments"), new File(["x"], "notes.txt"));
    await screen.findByText("notes.txt");
    await userEvent.type(field(), "Hello{Enter}");

    expect((await screen.findByRole("alert")).textContent).toBe("A turn is already running in this mission.");
    expect(field().value).toBe("Hello");
    screen.getByRole("button", { name: "Remove notes.txt" });
    expect(screen.queryByText("Thinking…")).toBeNull();
  });

  it("says why Enter sends nothing while a turn runs, and keeps the text for when it has ended", async () => {
    backEnd.handlers.chat_running_threads = () => ["t"];
    await open("t");
    await screen.findByText("Thinking…");
    await userEvent.type(field(), "Next{Enter}");

    expect((await screen.findByRole("alert")).textContent).toBe("A turn is already running in this mission.");
    expect([field().value, backEnd.callsOf("chat_send")]).toEqual(["Next", []]);
    await backEnd.finishTurn("Done");
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
    await userEvent.keyboard("{Enter}");
    expect(backEnd.callsOf("chat_send")).toEqual([
      { threadId: "t", content: "Next", model: null, attachments: null },
    ]);
  });

  // Sends "Hello", which is stored at once, and streams the start of the reply; the send has not answered.
  async function sendWhileReplying() {
    const answer = deferred<object>();
    backEnd.handlers.chat_send = () => (backEnd.store("user", "Hello"), answer.promise);
    await open("t");
    await userEvent.type(field(), "Hello{Enter}");
    await backEnd.emit("chat://delta", { threadId: "t", text: "Hi" });
    return answer;
  }

  it("shows one reply when the turn ends before the send has answered", async () => {
    const answer = await sendWhileReplying();
    await backEnd.finishTurn("Hi");
    await answer.resolve({});

    expect([transcript(), field().value]).toEqual(["HelloHi", ""]);
    screen.getByRole("img", { name: "Idle" });
  });

  it("shows one reply when the reply is stored before the end of its turn arrives", async () => {
    const answer = await sendWhileReplying();
    await waitFor(() => expect(transcript()).toBe("Hi"));
    const reply = backEnd.store("assistant", "Hi");
    await answer.resolve({});
    await waitFor(() => expect(backEnd.callsOf("chat_messages_list")).toHaveLength(2));

    expect(transcript()).toBe("HelloHi");
    await backEnd.emit("chat://done", { threadId: "t", messageId: reply.id });
    await waitFor(() => expect(screen.getByRole("img", { name: "Idle" })));
    expect(transcript()).toBe("HelloHi");
  });

  it("gives Enter and Escape to the command menu and to an input method first", async () => {
    const skills = deferred<object[]>();
    Object.assign(backEnd.handlers, {
      chat_skills_list: () => skills.promise,
      chat_plugins_list: () => [],
      chat_mcp_list: () => [],
    });
    const office = await open("t");
    await userEvent.keyboard("/{Enter}");
    await skills.resolve(["one", "two"].map((name) => ({ id: name, name, description: "" })));
    await userEvent.keyboard("{ArrowUp}{Enter}/{Escape}");
    fireEvent.keyDown(field(), { key: "Enter", keyCode: 229 });

    expect(field().value).toBe('[Use skill "two"] /');
    expect(office.onClose).not.toHaveBeenCalled();
    await userEvent.keyboard("{Escape}");
    expect(office.onClose).toHaveBeenCalledOnce();
    expect(backEnd.callsOf("chat_send")).toEqual([]);
  });
});

/** Moves the page's clock on, as if the keys typed so far were long ago. */
function later(milliseconds: number) {
  const now = performance.now.bind(performance);
  vi.spyOn(performance, "now").mockImplementation(() => now() + milliseconds);
}

it("scrolls the thread with PageUp, PageDown, Home and End from the composer, leaving it the keys of its text", async () => {
  backEnd.store("user", "Earlier");
  await open("t");
  await screen.findByText("Earlier");
  await userEvent.click(field());
  const keys = async (typed: string) => {
    scrolledFor.length = 0;
    await userEvent.keyboard(typed);
    return [...scrolledFor];
  };
  expect(await keys("{PageUp}{PageDown}{Home}{End}{ArrowUp}{ArrowDown}{Shift>}{PageUp}{/Shift}")).toEqual([
    "Transcript PageUp",
    "Transcript PageDown",
    "Transcript Home",
    "Transcript End",
  ]);
  // In a field that holds text, Home and End move the caret.
  expect(await keys("Hi{Home}{End}{PageUp}")).toEqual(["Transcript PageUp"]);

  // Right after a send, with the focus still in the emptied field.
  await userEvent.keyboard("{Enter}");
  await waitFor(() => expect(field().value).toBe(""));
  expect(document.activeElement).toBe(field());
  expect(await keys("{End}{PageUp}")).toEqual(["Transcript End", "Transcript PageUp"]);
});

it("offers a failed message's draft again only while the composer is idle and empty", async () => {
  const file = { name: "notes.txt", mimeType: "text/plain" };
  backEnd.store("user", "Hello", { failed: true, payload: JSON.stringify({ attachments: [file] }) });
  const attachments = deferred<unknown[]>();
  backEnd.handlers.chat_message_attachments = () => attachments.promise;
  await open("t");
  await press("Restore draft");

  // The row follows the composer's activity, though it is drawn apart from the composer.
  expect(screen.getByRole<HTMLButtonElement>("button", { name: "Restore draft" }).disabled).toBe(true);
  await attachments.resolve([{ ...file, contentBase64: "eA==" }]);
  await waitFor(() => expect(field().value).toBe("Hello"));
  expect(screen.queryByRole("button", { name: "Restore draft" })).toBeNull();
});

describe("following a turn", () => {
  it("draws chunks once a frame, and stored rows neither for chunks nor for keys", async () => {
    const frames: FrameRequestCallback[] = [];
    backEnd.store("assistant", "Stored. ");
    backEnd.handlers.chat_running_threads = () => ["t"];
    await open("t");
    await screen.findByText("Thinking…");
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => frames.push(callback));
    drawn.length = 0;

    await userEvent.keyboard("next{Enter}");
    later(1_000);
    for (const text of ["a", "b", "c"]) await backEnd.emit("chat://delta", { threadId: "t", text });
    await backEnd.emit("chat://delta", { threadId: "other", text: "!" });
    act(() => frames.forEach((callback) => callback(0)));
    await backEnd.finishTurn("abc.");

    expect(new Set(drawn)).toEqual(new Set(["abc", "abc."]));
    expect(transcript()).toBe("Stored. abc.");
    expect(backEnd.callsOf("chat_send")).toEqual([]);
  });

  it("holds the running reply while keys come fast, preparing it meanwhile, unless it stands still too long", async () => {
    const frames: FrameRequestCallback[] = [];
    backEnd.handlers.chat_running_threads = () => ["t"];
    await open("t");
    await screen.findByText("Thinking…");
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => frames.push(callback));
    const flush = () => act(() => frames.splice(0).forEach((callback) => callback(0)));
    const chunk = async (text: string) => {
      await backEnd.emit("chat://delta", { threadId: "t", text });
      flush();
    };
    // The page's clock moves only with the keys, 20 ms apart: quicker than anybody types.
    let clock = performance.now();
    vi.spyOn(performance, "now").mockImplementation(() => clock);
    const key = async () => {
      clock += 20;
      fireEvent.keyDown(field(), { key: "x" });
      flush();
      // The gap after the key's frame.
      await act(() => new Promise((resolve) => setTimeout(resolve, 5)));
    };
    await chunk("a");
    await waitFor(() => expect(drawn.at(-1)).toBe("a"));

    // However far the reply falls behind, it waits, and is parsed in the gaps between the keys.
    await key();
    await chunk("b".repeat(9_000));
    for (let n = 0; n < 10; ++n) await key();
    expect(drawn.at(-1)).toBe("a");
    expect(prepared.at(-1)).toHaveLength(9_001);

    // Once the keys pause, it is drawn.
    clock += 150;
    await waitFor(() => expect(drawn.at(-1)).toHaveLength(9_001));

    // It never stands still for long: then it is drawn in the gap after a key, though the keys go on.
    await key();
    await chunk("c");
    await key();
    expect(drawn.at(-1)).toHaveLength(9_001);
    clock += 3_000;
    await key();
    expect(drawn.at(-1)).toHaveLength(9_002);
  });

  it("draws a reply's first few thousand characters in small steps, and catches up in larger ones", async () => {
    await open("t");
    await userEvent.keyboard("next{Enter}");
    drawn.length = 0;
    await backEnd.emit("chat://delta", { threadId: "t", text: "w".repeat(13_000) });
    await waitFor(() => expect(drawn.at(-1)).toHaveLength(13_000));
    expect([...new Set(drawn.map((text) => text.length))]).toEqual([
      1_000, 2_000, 3_000, 4_000, 5_000, 6_000, 7_000, 8_000, 12_000, 13_000,
    ]);
  });

  it("draws the stored reply in the streamed one's place, so that nothing is drawn anew", async () => {
    await open("t");
    await userEvent.keyboard("next{Enter}");
    await backEnd.emit("chat://delta", { threadId: "t", text: "Long reply" });
    const streamed = await screen.findByText("Long reply");
    await backEnd.finishTurn("Long reply");
    await waitFor(() => expect(backEnd.callsOf("chat_messages_list")).toHaveLength(3));
    expect(screen.getByText("Long reply")).toBe(streamed);
  });

  it("gives a long reply the full width once a line of it fills its bubble, and fits any other", async () => {
    await open("t");
    await userEvent.keyboard("next{Enter}");
    const bubble = () =>
      screen.getByText((_, element) => element?.textContent?.startsWith("Hi") === true, {
        selector: ".rounded-bl-md",
      });
    const wideAfter = async (text: string, wide: boolean) => {
      await backEnd.emit("chat://delta", { threadId: "t", text });
      await waitFor(() => expect(bubble().textContent!.endsWith(text)).toBe(true));
      expect(bubble().classList.contains("w-full")).toBe(wide);
    };
    await wideAfter("Hi ", false);
    await wideAfter("a line\n".repeat(700), false);
    await wideAfter("words ".repeat(40), true);
  });

  it("lets the end of a turn win over an opening load that answers late", async () => {
    const running = deferred<string[]>();
    backEnd.handlers.chat_running_threads = () => running.promise;
    await open("t");
    await backEnd.finishTurn("Done");
    await running.resolve(["t"]);
    expect(transcript()).toBe("Done");
  });

  it("offers a decision until the approval is resolved", async () => {
    const line = (status: string) =>
      backEnd.store("assistant", status, {
        kind: "approval",
        payload: JSON.stringify({ status, taskId: "task", requestId: "request" }),
      });
    line("requested");
    await open("t");
    await press("Deny");
    expect(backEnd.callsOf("chat_decide")).toEqual([{ taskId: "request", approved: false }]);

    await backEnd.emit("chat://activity", line("resolved"));
    expect(transcript()).toBe("resolved");
  });
});

it("adds dictation to the draft, and never leaves the microphone open behind a closed bar", async () => {
  const slowStart = deferred<null>();
  Object.assign(backEnd.handlers, {
    chat_voice_status: () => ({ supported: true, modelInstalled: true, skervPreviewSupported: true }),
    chat_voice_start: () => null,
    chat_voice_stop: () => " world ",
  });
  await open("t");
  await userEvent.keyboard("Hello  ");
  for (const name of ["Open Skerv", "Dictate locally", "Stop dictation", "Dictate locally", "Close Skerv"])
    await press(name);
  expect([field().value, backEnd.callsOf("chat_voice_cancel").length]).toEqual(["Hello world", 1]);

  backEnd.handlers.chat_voice_start = () => slowStart.promise;
  for (const name of ["Open Skerv", "Dictate locally", "Close Skerv"]) await press(name);
  await slowStart.resolve(null);
  expect(backEnd.callsOf("chat_voice_cancel")).toHaveLength(2);
});

it("downloads the voice model once, and drops a transcription that outlasts its session", async () => {
  const words = deferred<string>();
  Object.assign(backEnd.handlers, {
    chat_voice_status: () => ({ supported: true, modelInstalled: false, skervPreviewSupported: false }),
    chat_voice_ensure: () => null,
    chat_voice_start: () => null,
    chat_voice_stop: () => Promise.reject("the microphone returned silence"),
  });
  await open("t");
  for (const name of ["Mission options", "Start voice input", "Stop voice input"]) await press(name);
  expect((await screen.findByRole("alert")).textContent).toBe("the microphone returned silence");

  backEnd.handlers.chat_voice_stop = () => words.promise;
  for (const name of ["Start voice input", "Stop voice input", "Minimize chat"]) await press(name);
  await words.resolve("too late");
  expect([field().value, backEnd.callsOf("chat_voice_ensure").length]).toEqual(["", 1]);
  expect(backEnd.callsOf("chat_voice_stop").at(-1)).toEqual({ language: "en" });
});

it("keeps the mission's place when the microVM's runtime cannot be prepared", async () => {
  backEnd.handlers.chat_vm_status = () => ({ supported: true, runtimeInstalled: false });
  backEnd.handlers.chat_vm_runtime_ensure = () => Promise.reject("no space left");
  await open("t");
  for (const name of ["Mission options", "Local microVM"]) await press(name);

  expect((await screen.findByRole("alert")).textContent).toBe("no space left");
  screen.getByRole("button", { name: "Local machine", pressed: true });
  expect(backEnd.callsOf("chat_thread_environment_set")).toEqual([]);
});
