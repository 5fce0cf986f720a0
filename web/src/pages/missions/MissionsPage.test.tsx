import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { expect, test } from "vitest";
import { installFakeShell } from "@/test/fake-shell";
import { show } from "@/test/page";
import { MissionsPage } from "./MissionsPage";

test("only a running mission can be cancelled from its row, and the list follows the turn's end", async () => {
  let running = ["live"];
  const shell = installFakeShell({
    chat_dashboard: () => [{ botId: "ada", name: "Ada" }],
    chat_running_threads: () => running,
    chat_threads_list: () =>
      ["live", "idle"].map((id) => ({ id, botId: "ada", title: id, updatedAt: "2026-01-01T00:00:00Z" })),
    chat_thread_cancel: () => true,
  });
  show(<MissionsPage />);

  await userEvent.pointer({ keys: "[MouseRight]", target: await screen.findByText("idle") });
  expect(screen.queryByRole("menuitem", { name: "Cancel mission" })).toBeNull();

  await userEvent.pointer({ keys: "[MouseRight]", target: screen.getByText("live") });
  await userEvent.click(await screen.findByRole("menuitem", { name: "Cancel mission" }));
  expect(shell.callsOf("chat_thread_cancel")).toEqual([{ threadId: "live" }]);

  running = [];
  await shell.emit("chat://done", { threadId: "live", messageId: "m" });
  await waitFor(() => expect(screen.queryByText("Running")).toBeNull());
});

test("a Stop that found the turn finished shows the mission as it ended, without waiting for an event", async () => {
  let running = ["live"];
  let title = "Asked";
  installFakeShell({
    chat_dashboard: () => [{ botId: "ada", name: "Ada" }],
    chat_running_threads: () => running,
    chat_threads_list: () => [{ id: "live", botId: "ada", title, updatedAt: "2026-01-01T00:00:00Z" }],
    chat_thread_cancel: () => {
      [running, title] = [[], "Answered"];
      return false;
    },
  });
  show(<MissionsPage />);

  await userEvent.pointer({ keys: "[MouseRight]", target: await screen.findByText("Asked") });
  await userEvent.click(await screen.findByRole("menuitem", { name: "Cancel mission" }));
  expect(await screen.findByText("Answered")).toBeTruthy();
  expect(screen.queryByText("Running")).toBeNull();
});
