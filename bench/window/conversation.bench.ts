// The conversation page in Chromium, against the driver: what typing and a streamed reply cost the page in
// a thread of 1,000 messages, beside what they cost in an empty thread.
import type { CDPSession, Page } from "playwright-core";
import { test } from "vitest";
import type { Driver } from "../../tests/browser/harness/driver";
import { openInterface } from "../../tests/browser/harness/interface";
import { createBot, startWorkspace } from "../../tests/browser/harness/workspace";
import { programPath } from "../../tests/window/harness/program";
import { report } from "./figures";

const storedTurns = 500; // a question and an answer each
const keys = 100;
const chunks = 2_000;
// The release build of the interface, as the program serves it.
const interfaceFolder = `${programPath("")}/../apps/desktop/context/interface/dist`;

function finished(driver: Driver, threadId: string): Promise<void> {
  return new Promise((resolve) =>
    driver.onEvent(({ event, payload }) => {
      if (event === "chat://done" && (payload as { threadId?: string }).threadId === threadId) resolve();
    }),
  );
}

/** The time that the page's main thread has been busy, in milliseconds. */
async function busyMilliseconds(session: CDPSession): Promise<number> {
  const { metrics } = await session.send("Performance.getMetrics");
  return 1000 * metrics.find(({ name }) => name === "TaskDuration")!.value;
}

async function costOf(session: CDPSession, page: Page, work: () => Promise<unknown>): Promise<number> {
  await page.waitForTimeout(500);
  const before = await busyMilliseconds(session);
  await work();
  await page.evaluate(() => new Promise(requestAnimationFrame));
  return (await busyMilliseconds(session)) - before;
}

type Costs = { typing: number; streaming: number };

async function measure(driver: Driver, botId: string, threadId: string, shown: string): Promise<Costs> {
  const page = await openInterface(driver, {
    route: `/agents/${botId}/threads/${threadId}`,
    folder: interfaceFolder,
  });
  const field = page.getByLabel("Message", { exact: true });
  await page.getByText(shown).first().waitFor();
  const session = await page.context().newCDPSession(page);
  await session.send("Performance.enable");

  await field.click();
  const typing = await costOf(session, page, () => field.pressSequentially("a".repeat(keys)));
  await field.fill("Stream");
  const streaming = await costOf(session, page, async () => {
    const done = finished(driver, threadId);
    await page.getByRole("button", { name: "Send" }).click();
    await done;
    await page.locator("[data-streaming]").waitFor({ state: "detached" });
  });
  return { typing, streaming };
}

test("typing and streaming in a long thread", async () => {
  const { driver } = await startWorkspace(({ messages }) => {
    const question = String(messages.findLast(({ role }) => role === "user")?.content ?? "");
    return { text: question === "Stream" ? Array<string>(chunks).fill("word ") : `Answer to ${question}` };
  });
  const bot = await createBot(driver);
  const newThread = () => driver.call<{ id: string }>("chat_thread_create", { botId: bot.id });
  const empty = await newThread();
  const long = await newThread();
  for (let turn = 0; turn < storedTurns; ++turn) {
    const done = finished(driver, long.id);
    await driver.call("chat_send", { threadId: long.id, content: `Question ${turn}` });
    await done;
  }

  const alone = await measure(driver, bot.id, empty.id, "Ada");
  const crowded = await measure(driver, bot.id, long.id, `Answer to Question ${storedTurns - 1}`);
  const target = (floor: number) => 2 * floor;
  report({
    name: `conversation: typing ${keys} keys, 1,000 messages`,
    value: crowded.typing,
    unit: "ms",
    target: target(alone.typing),
    floor: alone.typing,
  });
  report({
    name: "conversation: a reply of 2,000 chunks, 1,000 messages",
    value: crowded.streaming,
    unit: "ms",
    target: target(alone.streaming),
    floor: alone.streaming,
  });
});
