import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, test } from "vitest";
import { buildInterfaceInto } from "../../tests/browser/harness/build-interface";
import type { Driver } from "../../tests/browser/harness/driver";
import { openInterface } from "../../tests/browser/harness/interface";
import type { ModelRequest } from "../../tests/browser/harness/model";
import { createBot, startWorkspace } from "../../tests/browser/harness/workspace";

// The interface as it ships, measured in Chromium against the driver. A missed target is printed; it fails nothing.

type Figure = { name: string; value: number; unit: string; target: number; floor?: number };
const figures: Figure[] = [];

const folder = mkdtempSync(join(tmpdir(), "tavix-interface-"));
beforeAll(() => buildInterfaceInto(folder, "production"));

afterAll(() => {
  const cell = (text: string, width: number) => text.padStart(width);
  console.log(
    `\n${"figure".padEnd(64)}${cell("measured", 12)}${cell("floor", 12)}${cell("target", 12)}  unit`,
  );
  for (const { name, value, unit, target, floor } of figures) {
    const missed = value > target ? "  MISSED" : "";
    const floorText = floor === undefined ? "-" : floor.toFixed(2);
    console.log(
      `${name.padEnd(64)}${cell(value.toFixed(2), 12)}${cell(floorText, 12)}${cell(target.toFixed(2), 12)}  ${unit}${missed}`,
    );
  }
});

const STREAMED_PIECES = 200;
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** A turn answers at once, unless it is asked to stream, when its pieces come 5 ms apart. */
function script({ tools, messages }: ModelRequest) {
  if (!tools?.length) return { text: "[]" };
  const asked = messages.findLast(({ role }) => role === "user")?.content;
  if (!JSON.stringify(asked).includes("Stream")) return { text: "Fine, **noted**." };
  return { text: Array.from({ length: STREAMED_PIECES }, (_, index) => [pause(5), `word${index} `]).flat() };
}

function turnEnd(driver: Driver, threadId: string) {
  return new Promise<void>((resolve) =>
    driver.onEvent(({ event, payload }) => {
      if (event === "chat://done" && (payload as { threadId: string }).threadId === threadId) resolve();
    }),
  );
}

/** A thread with `messages` stored messages, open in the page. */
async function openThread(messages: number) {
  const { driver } = await startWorkspace(script);
  const bot = await createBot(driver);
  const thread = await driver.call<{ id: string }>("chat_thread_create", { botId: bot.id });
  for (let sent = 0; sent < messages / 2; sent++) {
    const ended = turnEnd(driver, thread.id);
    await driver.call("chat_send", { threadId: thread.id, content: `Note number ${sent}` });
    await ended;
  }
  const page = await openInterface(driver, { folder, route: `/agents/${bot.id}/threads/${thread.id}` });
  const field = page.getByLabel("Message", { exact: true });
  await field.waitFor();
  if (messages)
    await page
      .getByRole("log")
      .getByText(`Note number ${messages / 2 - 1}`)
      .waitFor();
  return { page, field, driver, threadId: thread.id };
}

/** Milliseconds of work on the page's main thread while `work` runs, and a frame after. */
async function mainThreadMilliseconds(page: Page, work: () => Promise<unknown>): Promise<number> {
  const session = await page.context().newCDPSession(page);
  await session.send("Performance.enable");
  const busy = async () => {
    const { metrics } = await session.send("Performance.getMetrics");
    return metrics.find(({ name }) => name === "TaskDuration")!.value * 1000;
  };
  const before = await busy();
  await work();
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
  return (await busy()) - before;
}

async function typingAndStreaming(messages: number) {
  const { page, field, driver, threadId } = await openThread(messages);
  await field.click();
  const text = "Stream a long answer please, word by word, and take your time about it.";
  const typing = (await mainThreadMilliseconds(page, () => page.keyboard.type(text))) / text.length;
  const streaming = await mainThreadMilliseconds(page, async () => {
    const ended = turnEnd(driver, threadId);
    await page.keyboard.press("Enter");
    await ended;
    await page.getByRole("log").locator("[data-streaming]").waitFor({ state: "detached" });
  });
  return { typing, streaming };
}

test("typing and streaming cost no more in a long thread", async () => {
  const empty = await typingAndStreaming(0);
  const long = await typingAndStreaming(1000);
  figures.push(
    {
      name: "a key typed, in a thread of 1,000 messages",
      value: long.typing,
      unit: "ms",
      target: 2 * empty.typing,
      floor: empty.typing,
    },
    {
      name: `a reply of ${STREAMED_PIECES} pieces streamed, in a thread of 1,000 messages`,
      value: long.streaming,
      unit: "ms",
      target: 2 * empty.streaming,
      floor: empty.streaming,
    },
  );
});

test("the idle office paints nothing", async () => {
  const { driver } = await startWorkspace(script);
  await createBot(driver);
  const page = await openInterface(driver, { folder, webGl: true });
  await page.locator("canvas").waitFor();
  await pause(3000);
  const frames = await page.evaluate(async () => {
    let painted = 0;
    const request = window.requestAnimationFrame;
    window.requestAnimationFrame = (callback) => request((time) => (painted++, callback(time)));
    await new Promise((resolve) => setTimeout(resolve, 2000));
    window.requestAnimationFrame = request;
    return painted;
  });
  figures.push({
    name: "frames painted by the idle office in 2 s",
    value: frames,
    unit: "frames",
    target: 0,
  });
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

test("three.js and Mermaid load on first use", async () => {
  const { driver } = await startWorkspace(script);
  const onboarding = await openInterface(driver, { folder, route: "/onboarding" });
  await onboarding.getByText("Connect your AI").waitFor();
  const { page } = await openThread(2);
  figures.push(
    {
      name: "three.js files loaded for a page without the office",
      value: await scriptsHolding(onboarding, "WebGLRenderer"),
      unit: "files",
      target: 0,
    },
    {
      name: "Mermaid files loaded for a reply without diagrams",
      value: await scriptsHolding(page, "Syntax error in text"),
      unit: "files",
      target: 0,
    },
  );
});
