import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { expect, test } from "vitest";
import { useDesktop } from "./harness/desktop";
import { launch, sourcePath } from "./harness/program";

const desktop = useDesktop();
const PICKER = "Choose the agent workspace";

test("an agent works in the folder that the user picks, and an open picker does not hold up quitting", async () => {
  const home = desktop.newFolder();
  const peer = JSON.stringify(sourcePath("tests/e2e/official_agents/acp_agent.mjs"));
  mkdirSync(join(home, ".local/bin"), { recursive: true });
  writeFileSync(join(home, ".local/bin/agy"), `#!${process.execPath}\nimport(${peer});\n`, { mode: 0o700 });

  const program = await launch(desktop, { home });
  const { page } = program;
  const events = await page.record("channel://agent");
  const call = { agent: "antigravity", events: "agent" };
  await page.invoke("official_agent_start", { ...call, connectOnly: true });
  await expect.poll(events).toEqual([{ kind: "connected" }]);

  const working = { ...call, connectOnly: false };
  const folder = desktop.newFolder();
  const [id] = await Promise.all([
    page.invoke<string>("official_agent_start", working),
    desktop.answerDialog(PICKER, `${folder}/`),
  ]);
  await expect.poll(events).toContainEqual({ kind: "ready" });
  await page.invoke("official_agent_input", { id, input: { kind: "prompt", text: "hello" } });
  await expect.poll(events).toContainEqual({ kind: "text", text: `hello in ${folder}` });

  await page.evaluate((args) => void window.__TAVIX__.core.invoke("official_agent_start", args), working);
  await desktop.waitForFocus(PICKER);
  expect(await program.quit()).toBe(0);
});
