import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { expect, test } from "vitest";
import { installFakeShell } from "@/test/fake-shell";
import { bot, findButton, press, show, typeInto } from "@/test/page";
import { IntegrationsPage } from "./IntegrationsPage";

test("a Composio key needs its prefix, is sent trimmed, and is cleared only once accepted", async () => {
  const shell = installFakeShell({ chat_composio_connect: () => Promise.reject("key refused") });
  show(<IntegrationsPage />);
  await typeInto("Composio For You key", " ck");
  expect((await findButton("Connect apps")).disabled).toBe(true);
  await typeInto("Composio For You key", "_123456 {Enter}");
  await screen.findByText("key refused");

  shell.handlers.chat_composio_connect = () => null;
  await press("Connect apps");
  expect(shell.callsOf("chat_composio_connect")).toEqual([{ key: "ck_123456" }, { key: "ck_123456" }]);
  expect(screen.getByLabelText<HTMLInputElement>("Composio For You key").value).toBe("");
  expect(screen.queryByRole("alert")).toBeNull();
});

test("a plugin's server lists its tools and leaves only with its plugin", async () => {
  const server = {
    id: "docs",
    command: "docs",
    args: [],
    connected: true,
    tools: ["find"],
    pluginId: "kit",
    envUses: [],
  };
  const shell = installFakeShell({
    chat_mcp_list: () => [server],
    chat_mcp_tools: () => [{ name: "find", description: null }],
    chat_plugins_list: () => [{ id: "kit", name: "Kit", path: "/kit" }],
    chat_plugin_remove: () => (shell.handlers.chat_mcp_list = () => []),
  });
  show(<IntegrationsPage />);
  await press("docs tools");
  await screen.findByText("find");
  await press("docs tools");
  expect(screen.queryByText("find")).toBeNull();
  expect(screen.queryByLabelText("Remove docs")).toBeNull();

  await press("Remove Kit");
  await screen.findByText("No servers configured.");
});

test("a server says which variables of the environment it receives, and where", async () => {
  const envUses = [
    { name: "CLOUD_TOKEN", place: "header" },
    { name: "HOST", place: "address" },
  ];
  installFakeShell({
    chat_mcp_list: () => [
      { id: "docs", command: "", args: [], connected: false, tools: [], pluginId: null, envUses },
      { id: "files", command: "files", args: [], connected: false, tools: [], pluginId: null, envUses: [] },
    ],
  });
  show(<IntegrationsPage />);
  await screen.findByText("Receives from your environment: CLOUD_TOKEN (header), HOST (address)");
  expect(screen.getAllByText(/Receives from your environment/)).toHaveLength(1);
});

test("revoking a folder takes every grant of it and no other", async () => {
  const shell = installFakeShell({
    chat_bots_list: () => [bot("/a", "/b", "/a")],
    chat_bot_grants_set: () => null,
  });
  show(<IntegrationsPage />);
  await userEvent.click((await screen.findAllByLabelText("Revoke /a for Ada"))[0]!);
  expect(shell.callsOf("chat_bot_grants_set")).toEqual([
    { botId: "ada", grants: [{ path: "/b", access: "rw" }] },
  ]);
});
