// The conversation page in Chromium, against the driver: what a long streamed reply with typing meanwhile costs the
// page in a thread of 1,000 messages, beside what it costs in an empty thread. Chromium tells its long tasks; the
// window's benchmark measures the same in WebKit, and the typing, finer than Chromium's Event Timing would.
import type { Page } from "playwright-core";
import { test } from "vitest";
import type { Driver } from "../../tests/browser/harness/driver";
import { openInterface } from "../../tests/browser/harness/interface";
import { createBot, startWorkspace } from "../../tests/browser/harness/workspace";
import { programPath } from "../../tests/window/harness/program";
import { loadAverage, report, windowNote } from "./figures";
import { answer, keyGapMilliseconds, keys, lastWords, storedTurns, streamQuestion } from "./long-reply";

// The release build of the interface, as the program serves it.
const interfaceFolder = `${programPath("")}/../apps/desktop/context/interface/dist`;

function finished(driver: Driver, threadId: string): Promise<void> {
  return new Promise((resolve) =>
    driver.onEvent(({ event, payload }) => {
      if (event === "chat://done" && (payload as { threadId?: string }).threadId === threadId) resolve();
    }),
  );
}

type PageWatch = { longestTask: number; endedAt: number; shownAt: number };

/** Starts noting, in the page, its long tasks and when the reply's end arrives. */
async function watch(page: Page): Promise<void> {
  await page.evaluate((lastWords) => {
    const noted = { longestTask: 0, endedAt: 0, shownAt: 0 };
    Object.assign(window, { noted });
    new PerformanceObserver((list) => {
      for (const { duration } of list.getEntries()) noted.longestTask = Math.max(noted.longestTask, duration);
    }).observe({ type: "longtask" });
    const shell = (window as unknown as { __TAVIX__: { event: { listen: Function } } }).__TAVIX__;
    shell.event.listen("chat://done", () => (noted.endedAt = performance.now()));
    // The first frame after the turn's end that shows the whole reply as finished.
    const look = () => {
      const replies = document.querySelectorAll("[role=log] .chat-markdown");
      const last = replies[replies.length - 1];
      if (
        noted.endedAt &&
        !last?.hasAttribute("data-streaming") &&
        last?.textContent?.trimEnd().endsWith(lastWords)
      )
        noted.shownAt = performance.now();
      else requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  }, lastWords);
}

const noted = (page: Page) => page.evaluate(() => (window as unknown as { noted: PageWatch }).noted);

type Costs = { longestTask: number; endDelay: number };

async function measure(driver: Driver, botId: string, threadId: string, shown: string): Promise<Costs> {
  const page = await openInterface(driver, {
    route: `/agents/${botId}/threads/${threadId}`,
    folder: interfaceFolder,
  });
  const field = page.getByLabel("Message", { exact: true });
  await page.getByText(shown).first().waitFor();
  await page.waitForTimeout(500);
  await watch(page);

  await field.fill(streamQuestion);

  const done = finished(driver, threadId);
  await page.getByRole("button", { name: "Send" }).click();
  await page.locator("[data-streaming]").waitFor();
  await field.pressSequentially("b".repeat(keys), { delay: keyGapMilliseconds });
  await done;
  await page.waitForFunction(() => (window as unknown as { noted: PageWatch }).noted.shownAt > 0);
  const { longestTask, endedAt, shownAt } = await noted(page);
  return { longestTask, endDelay: shownAt - endedAt };
}

test("a long streamed reply, and typing meanwhile, in a long thread", async () => {
  const { driver } = await startWorkspace(answer);
  const bot = await createBot(driver);
  const newThread = () => driver.call<{ id: string }>("chat_thread_create", { botId: bot.id });
  const empty = await newThread();
  const long = await newThread();
  for (let turn = 0; turn < storedTurns; ++turn) {
    const done = finished(driver, long.id);
    await driver.call("chat_send", { threadId: long.id, content: `Question ${turn}` });
    await done;
  }

  const load = loadAverage();
  const alone = await measure(driver, bot.id, empty.id, "Ada");
  const crowded = await measure(driver, bot.id, long.id, `Answer to Question ${storedTurns - 1}`);
  // Figures of the page, which Chromium paints as the window does: on the processor without a graphics card.
  const note = windowNote(load, loadAverage());
  report({
    name: "conversation: longest task, a reply of 3,000 pieces, 1,000 messages",
    value: crowded.longestTask,
    unit: "ms",
    target: 50,
    note: `${note}; in an empty thread: ${alone.longestTask} ms`,
  });
  report({
    name: "conversation: the finished reply shown after the turn's end, 1,000 messages",
    value: crowded.endDelay,
    unit: "ms",
    target: 100,
    note: `${note}; in an empty thread: ${alone.endDelay.toFixed(0)} ms`,
  });
});
