import { expect, it } from "vitest";
import { installFakeShell } from "@/test/fake-shell";
import { commandQuery, insertReference, loadMissionCommands, matchCommands } from "./commands";

it("lists skills, plugins that offer something, connected servers and apps", async () => {
  const shell = installFakeShell({
    chat_skills_list: () => [{ id: "s", name: 'Say "hi"', description: "Search the web", pluginId: "p" }],
    chat_plugins_list: () => [
      { id: "p", name: "Kit" },
      { id: "empty", name: "Empty" },
    ],
    chat_mcp_list: () => [
      { id: "kit-server", connected: true, pluginId: "p" },
      { id: "offline", connected: false, pluginId: null },
      { id: "composio", connected: true, pluginId: null },
    ],
    chat_composio_apps: () => ["mail"],
  });
  const commands = await loadMissionCommands();
  expect(commands.map(({ reference }) => reference)).toEqual([
    '[Use skill "Say \\"hi\\""]',
    '[Use plugin "Kit" (skills: "Say \\"hi\\""; MCP servers: "kit-server")]',
    '[Use the "mail" app through MCP server "composio"]',
  ]);
  expect(matchCommands(commands, "WEB-sea").map(({ id }) => id)).toEqual(["skill:s"]);

  delete shell.handlers.chat_composio_apps;
  expect((await loadMissionCommands()).at(-1)?.id).toBe("mcp:composio");
});

it.each([
  ["/", ""],
  ["use\n/we", "we"],
  ["and/or", undefined],
  ["/usr/bin", undefined],
])("reads the query of %j as %j", (text, query) => {
  expect(commandQuery(text, text.length)).toBe(query);
});

it("replaces the whole word around the caret and never doubles the space", () => {
  expect(insertReference("a /word b", 4, "[R]")).toEqual({ text: "a [R] b", caret: 6 });
  expect(insertReference("/", 1, "[R]")).toEqual({ text: "[R] ", caret: 4 });
});
