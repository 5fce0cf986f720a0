import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, expect, it, vi } from "vitest";
import { App } from "./App";
import type { UpdateState } from "./lib/bridge/updates";
import { installChatBackEnd } from "./test/chat-back-end";
import { deferred } from "./test/fake-shell";

// jsdom has no WebGL.
vi.mock("./components/office/Office", () => ({ Office: () => null }));

const UP_TO_DATE: Partial<UpdateState> = { phase: "up-to-date", currentVersion: "1" };

let backEnd: ReturnType<typeof installChatBackEnd>;
beforeEach(() => {
  backEnd = installChatBackEnd();
  backEnd.handlers.runtime_health = () => ({ rpcReady: true });
  backEnd.handlers.update_state = () => UP_TO_DATE;
});

function start(path: string, state?: object) {
  history.replaceState({ usr: state }, "", `#${path}`);
  render(<App />);
}

const arrivesAt = (path: string) => waitFor(() => expect(location.hash).toBe(`#${path}`));
const field = () => screen.findByLabelText<HTMLTextAreaElement>("Message");

async function choose(input: string, option: RegExp) {
  await userEvent.keyboard("{Control>}k{/Control}");
  await userEvent.type(await screen.findByPlaceholderText(/^Search agents/), input);
  await userEvent.click(await screen.findByRole("option", { name: option }));
}

it.each<[Partial<UpdateState>, string]>([
  [{ phase: "idle" }, "Checking for updates…"],
  [{ phase: "downloading", availableVersion: "2", percent: 37.9 }, "Downloading 37%"],
  [{ phase: "error", availableVersion: "2" }, "Couldn't update tavix."],
  [{ phase: "error", availableVersion: null }, "Search"],
  [{ phase: "checking", checkedAt: "2026-01-01T00:00:00Z" }, "Search"],
])("for the update event %j, which beats a late snapshot, shows %s", async (status, shown) => {
  const snapshot = deferred<object>();
  backEnd.handlers.update_state = () => snapshot.promise;
  start("/");
  await backEnd.emit("update://state", { currentVersion: "1", ...status });
  await snapshot.resolve({ phase: "installing", currentVersion: "1", availableVersion: "3" });
  await (shown === "Search" ? screen.findByLabelText(shown) : screen.findByText(shown));
});

it("says so when the back end does not answer", async () => {
  delete backEnd.handlers.runtime_health;
  start("/");
  await screen.findByText("Health: runtime unreachable");
});

it("leads a user without a connection from an unknown address, by way of the office, to the onboarding", async () => {
  backEnd.handlers.chat_providers_list = () => [];
  start("/nowhere");
  await arrivesAt("/onboarding");
});

it("keeps a draft through a full-window page and through the update screen", async () => {
  start("/agents/ada/chat");
  await userEvent.type(await field(), "Half a thought");
  await userEvent.click(screen.getByRole("link", { name: "Execution center" }));
  await waitFor(() => expect(screen.queryByLabelText("Message")).toBeNull());
  act(() => history.back());
  await field();
  await backEnd.emit("update://state", { ...UP_TO_DATE, phase: "available" });
  await backEnd.emit("update://state", UP_TO_DATE);
  expect((await field()).value).toBe("Half a thought");
});

it("moves a new mission to its thread in place, and comes back to it from a panel or another agent", async () => {
  start("/agents/ada/chat");
  await screen.findByRole("heading", { name: "Ada" });
  const [firstField, entries] = [await field(), history.length];
  await userEvent.keyboard("Hello{Enter}");
  await arrivesAt("/agents/ada/threads/t");
  expect(history.length).toBe(entries);

  await userEvent.click(screen.getByRole("link", { name: "Missions" }));
  await userEvent.click(await screen.findByRole("button", { name: "Close" }));
  await arrivesAt("/agents/ada/threads/t");
  expect(await field()).toBe(firstField);

  await choose("bo", /Bob/);
  await arrivesAt("/agents/bob/chat");
  await choose("ad", /Ada/);
  await arrivesAt("/agents/ada/threads/t");
});

it("opens a transcript hit whose title is nothing like the input, its match shown without the markers", async () => {
  backEnd.handlers.chat_search = () => [
    { botId: "bob", threadId: "t", messageId: "m", threadTitle: "", snippet: "a [zebra] crossing" },
  ];
  start("/agents/ada/chat");
  await field();
  await choose(" zebra ", /^Thread\s*a zebra crossing$/);
  await arrivesAt("/agents/bob/threads/t");
  expect(backEnd.callsOf("chat_search").at(-1)).toEqual({ query: "zebra", limit: 12 });
});

it("returns from a thread to the plan that opened it", async () => {
  start("/agents/ada/threads/t", { fromAnnouncement: "a/1" });
  await userEvent.click(await screen.findByRole("button", { name: "Close chat" }));
  await arrivesAt("/announcements/a%2F1/plan");
});

it("says why a followed link opened nothing, the latest reason only, until it is dismissed", async () => {
  start("/agents/ada/chat");
  await field();
  await backEnd.emit("tvix://open-failed", "Nothing on this computer could open the link to a.example.");
  await backEnd.emit("tvix://open-failed", "Nothing on this computer could open the link to b.example.");
  expect((await screen.findByRole("alert")).textContent).toBe(
    "Nothing on this computer could open the link to b.example.",
  );
  await userEvent.click(screen.getByRole("button", { name: "Dismiss" }));
  expect(screen.queryByRole("alert")).toBeNull();
});
