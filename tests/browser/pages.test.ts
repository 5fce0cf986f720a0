import { expect, test } from "vitest";
import { sourcePath } from "../window/harness/program";
import { openInterface } from "./harness/interface";
import { MODEL_NAME } from "./harness/model";
import { createBot, startWorkspace } from "./harness/workspace";

type Settings = { defaultModel: string; autoMemory: boolean };

test("a team is added, and its agents' missions are listed", async () => {
  const { driver } = await startWorkspace(() => ({ text: "On it." }));
  const page = await openInterface(driver, { route: "/teams" });
  await page.getByRole("button", { name: "Add 6 agents" }).click();
  await page.getByRole("link", { name: "Brief team" }).waitFor();
  const agents = await driver.call<{ botId: string; name: string }[]>("chat_dashboard");
  expect(agents).toHaveLength(6);

  const thread = await driver.call<{ id: string }>("chat_thread_create", { botId: agents[0]!.botId });
  await driver.call("chat_send", { threadId: thread.id, content: "Draft the launch post", model: null });
  await page.getByRole("link", { name: "Office" }).click();
  await page.getByRole("link", { name: "Missions" }).click();
  const row = page.getByRole("button", { name: /Draft the launch post/ });
  await expect.poll(() => row.innerText()).toContain(agents[0]!.name);
  await row.click();
  await page.getByRole("log").getByText("On it.").waitFor();
});

test("a routine is scheduled ahead, and saving the default model leaves memory on", async () => {
  const { driver } = await startWorkspace();
  await createBot(driver);
  await driver.call("chat_settings_set", { defaultModel: "", autoMemory: true });
  const page = await openInterface(driver, { route: "/automations" });
  await page.getByLabel("Name").fill("Morning digest");
  await page.getByLabel("Prompt").fill("Summarize overnight activity");
  await page.getByLabel("Interval (s)").fill("86400");
  await page.getByRole("button", { name: "Schedule" }).click();
  await page.getByText("next run in 1 d").waitFor();

  await page.goto(page.url().replace(/#.*/, "#/settings"));
  await page.getByRole("textbox", { name: "Default model" }).fill(MODEL_NAME);
  await page.getByRole("button", { name: "Save" }).click();
  await page.getByRole("status").getByText("Saved").waitFor();
  expect(await driver.call<Settings>("chat_settings_get")).toMatchObject({
    defaultModel: MODEL_NAME,
    autoMemory: true,
  });

  await page.goto(page.url().replace(/#.*/, "#/memory"));
  const remember = page.getByRole("switch", { name: "Remember automatically" });
  await expect.poll(() => remember.isChecked()).toBe(true);
  await remember.click();
  await expect.poll(() => driver.call<Settings>("chat_settings_get")).toMatchObject({ autoMemory: false });
});

test("an MCP server is added from its configuration, and its tools are listed", async () => {
  const { driver } = await startWorkspace();
  const page = await openInterface(driver, { route: "/integrations" });
  await page.getByText("No servers configured.").waitFor();
  const server = sourcePath("node_modules/@modelcontextprotocol/server-everything/dist/index.js");
  const config = { mcpServers: { everything: { command: process.execPath, args: [server, "stdio"] } } };
  await page.getByLabel("MCP config JSON").fill(JSON.stringify(config));
  await page.getByRole("button", { name: "Add server" }).click();
  await page.getByLabel("everything tools").waitFor();
  await page.getByRole("button", { name: "Remove everything" }).click();
  await page.getByText("No servers configured.").waitFor();
});
