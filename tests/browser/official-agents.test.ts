import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import type { Driver } from "./harness/driver";
import { openInterface } from "./harness/interface";
import { button, field, link, section, see } from "./harness/locators";
import { checkout } from "./harness/paths";
import { startWorkspace } from "./harness/workspace";

/** No agent is installed, and none can be downloaded. */
async function startWithoutAgents() {
  const { driver } = await startWorkspace(() => ({ text: JSON.stringify(["Now run the tests"]) }), {
    options: ["--set", "claude_release_base=", "--set", "antigravity_updater_origin="],
    environment: { PATH: "" },
  });
  return driver;
}

function install(driver: Driver, program: string, peer: string) {
  const folder = join(driver.home, ".local/bin");
  const source = JSON.stringify(join(checkout, "tests/e2e/official_agents", peer));
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, program), `#!${process.execPath}\nimport(${source});\n`, { mode: 0o700 });
}

async function startSession(page: Page, driver: Driver) {
  driver.pickFolder(driver.home);
  await button(page, "Choose folder and start").click();
  await button(page, "End session").waitFor();
}

async function say(page: Page, text: string) {
  await page.getByLabel(/^Message for /).fill(text);
  await button(page, "Send").click();
}

test("Antigravity is set up, converses, asks for permission and loses its sign-in", async () => {
  const driver = await startWithoutAgents();
  const page = await openInterface(driver, { route: "/agents/official/antigravity" });
  const conversation = field(page, "Conversation with Antigravity");

  await see(page, "Could not start the agent download.");
  install(driver, "agy", "acp_agent.mjs");
  await button(page, "Retry setup").click();
  await button(page, "Sign in with Google").click();

  driver.pickFolder(null);
  await button(page, "Choose folder and start").click();
  await startSession(page, driver);
  await page.keyboard.type("hello");
  await button(page, "Send").click();
  await see(conversation, `hello in ${driver.home}`);
  await button(page, "Now run the tests").click();
  expect(await field(page, "Message for Antigravity").inputValue()).toBe("Now run the tests");

  const request = section(page, "Edit a file");
  await say(page, "edit");
  await see(request, '"path": "notes.txt"');
  await button(request, "Allow").click();
  await see(conversation, /^yes$/);

  await page.setViewportSize({ width: 1024, height: 700 });
  await say(page, "edit");
  const answer = (await button(request, "Allow").boundingBox())!;
  expect(answer.y + answer.height, "the answer is within the window").toBeLessThan(700);
  await button(page, "Cancel turn").click();
  await see(conversation, "cancelled");
  await request.waitFor({ state: "detached" });

  await say(page, "expire");
  await see(page, "Sign in to Google again.");
  await button(page, "Sign in with Google").waitFor();
});

test("Claude Code is refused a permission, and leaving the page ends its session", async () => {
  const driver = await startWithoutAgents();
  install(driver, "claude", "stream_json_agent.mjs");
  const page = await openInterface(driver, { route: "/agents/official/claude" });

  await button(page, "Sign in with Claude").click();
  await startSession(page, driver);
  await say(page, "edit");
  await section(page, "Edit").getByRole("button").last().click();
  await see(field(page, "Conversation with Claude Code"), "deny");

  await link(page, "Agents").click();
  await page.locator("a", { hasText: "Claude Code" }).click();
  await startSession(page, driver);
  await button(page, "End session").click();
  await button(page, "Choose folder and start").waitFor();
});
