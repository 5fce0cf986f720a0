// The office in Chromium, against the driver: an idle scene paints nothing, and a reply without a diagram
// loads no Mermaid.
import type { Page } from "playwright-core";
import { test } from "vitest";
import { openInterface } from "../../tests/browser/harness/interface";
import { createBot, startWorkspace } from "../../tests/browser/harness/workspace";
import { framesAskedFor } from "../../tests/window/harness/frames";
import { programPath } from "../../tests/window/harness/program";
import { report } from "./figures";

// The release build of the interface, as the program serves it.
const interfaceFolder = `${programPath("")}/../apps/desktop/context/interface/dist`;
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

test("the idle office paints nothing", async () => {
  const { driver } = await startWorkspace(() => ({ text: "[]" }));
  await createBot(driver);
  const page = await openInterface(driver, { folder: interfaceFolder, webGl: true });
  await page.locator("canvas").waitFor();
  await pause(3000);
  const frames = await page.evaluate(framesAskedFor, 2000);
  report({ name: "office: frames painted in 2 s when idle", value: frames, unit: "frames", target: 0 });
});

/** How many of the scripts that the page has loaded hold `probe`. */
async function scriptsHolding(page: Page, probe: string): Promise<number> {
  const urls = await page.evaluate(() =>
    performance
      .getEntriesByType("resource")
      .map(({ name }) => name)
      .filter((name) => name.endsWith(".js")),
  );
  const texts = await Promise.all(urls.map(async (url) => (await fetch(url)).text()));
  return texts.filter((text) => text.includes(probe)).length;
}

test("a reply without a diagram loads no Mermaid", async () => {
  const { driver } = await startWorkspace(({ tools }) => ({
    text: tools?.length ? "Fine, **noted**." : "[]",
  }));
  const bot = await createBot(driver);
  const thread = await driver.call<{ id: string }>("chat_thread_create", { botId: bot.id });
  const done = new Promise<void>((resolve) =>
    driver.onEvent(({ event }) => event === "chat://done" && resolve()),
  );
  await driver.call("chat_send", { threadId: thread.id, content: "A note" });
  await done;
  const page = await openInterface(driver, {
    folder: interfaceFolder,
    route: `/agents/${bot.id}/threads/${thread.id}`,
  });
  await page.getByRole("log").getByText("noted").waitFor();
  report({
    name: "conversation: scripts holding Mermaid, for a reply without a diagram",
    value: await scriptsHolding(page, "Syntax error in text"),
    unit: "files",
    target: 0,
  });
});
