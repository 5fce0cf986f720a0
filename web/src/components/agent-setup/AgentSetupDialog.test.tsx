import { act, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { expect, test, vi } from "vitest";
import { installFakeShell } from "@/test/fake-shell";
import { bot, findButton, press, show, typeInto } from "@/test/page";
import { AgentSetupDialog } from "./AgentSetupDialog";

const callbacks = () => ({ onOpenChange: vi.fn(), onSaved: vi.fn() });

test("creating needs a name and a role, and a refusal keeps what was typed", async () => {
  const shell = installFakeShell({ chat_bot_create: () => Promise.reject("name is taken") });
  const props = callbacks();
  show(<AgentSetupDialog open {...props} />);
  await typeInto("Agent name", " Ada ");
  await typeInto("Agent role", " ");
  expect((await findButton("Create")).disabled).toBe(true);

  await typeInto("Agent role", "Engineer");
  await press("Create");
  await screen.findByText("name is taken");
  expect(props.onOpenChange).not.toHaveBeenCalled();

  shell.handlers.chat_bot_create = () => bot();
  await press("Create");
  expect(shell.callsOf("chat_bot_create")[1]).toEqual({
    name: "Ada",
    role: "Engineer",
    duties: "",
    boundaries: "",
    model: "",
  });
  expect(props.onSaved).toHaveBeenCalledWith("ada");
  expect(props.onOpenChange).toHaveBeenCalledWith(false);
});

test("editing stores grants and recipients only when they changed, and asks for no suggestion unprompted", async () => {
  const shell = installFakeShell({
    corporate_mail_status: () => ({
      state: "active",
      address: "ada@example.com",
      recipients: ["bob@example.com"],
    }),
    corporate_mail_set_recipients: () => null,
    chat_bot_set_setup: () => null,
    chat_bot_grants_set: () => null,
  });
  show(<AgentSetupDialog open bot={bot("/a", "/b")} {...callbacks()} />);
  await press("Access for /a");
  await press("Access for /a");
  await press("Save");
  expect(shell.callsOf("chat_bot_set_setup")).toHaveLength(1);

  await press("Access for /a");
  await press("Remove /b");
  await userEvent.click(screen.getByText("Scheduled email recipients"));
  await typeInto("Preapproved recipients for scheduled email", "\n\n eve@example.com ");
  await press("Save");
  expect(shell.callsOf("chat_bot_grants_set")).toEqual([
    { botId: "ada", grants: [{ path: "/a", access: "ro" }] },
  ]);
  expect(shell.callsOf("corporate_mail_set_recipients")).toEqual([
    { botId: "ada", addresses: ["bob@example.com", "eve@example.com"] },
  ]);
  expect(shell.callsOf("draft_suggestions")).toEqual([]);
});

test("a mailbox is followed while it is provisioned, and only while the dialog is open", async () => {
  vi.useFakeTimers();
  const shell = installFakeShell({
    corporate_mail_status: () => ({ state: "provisioning", address: null, recipients: [] }),
  });
  const props = { bot: bot(), ...callbacks() };
  const { rerender } = show(<AgentSetupDialog open {...props} />);
  await act(() => vi.advanceTimersByTimeAsync(2500));
  screen.getByText("Provisioning email…");

  rerender(<AgentSetupDialog open={false} {...props} />);
  await act(() => vi.advanceTimersByTimeAsync(10_000));
  expect(shell.callsOf("corporate_mail_status")).toHaveLength(3);
});

test("a retried mailbox shows what went wrong, and its address once it has one", async () => {
  const failed = { state: "failed", address: null, recipients: [] };
  const shell = installFakeShell({
    corporate_mail_status: () => failed,
    corporate_mail_provision: () => null,
  });
  show(<AgentSetupDialog open bot={bot()} {...callbacks()} />);
  await findButton("Retry");
  shell.handlers.corporate_mail_status = () => Promise.reject("mail service is down");
  await press("Retry");
  await screen.findByText("mail service is down");
  screen.getByText("Email provisioning failed");

  shell.handlers.corporate_mail_status = () => ({ ...failed, state: "active", address: "ada@example.com" });
  await press("Retry");
  await screen.findByText("ada@example.com");
  expect(shell.callsOf("corporate_mail_provision")).toHaveLength(2);
});
