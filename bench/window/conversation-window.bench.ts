// The conversation in the program's own window, on a display of its own: what a long streamed reply costs the page in
// a thread of 1,000 messages, once while keys are typed and once with nobody typing, beside the same in an empty
// thread and what typing costs there. Keys are real key presses through the display server.
import { test } from "vitest";
import { useDesktop } from "../../tests/window/harness/desktop";
import type { Page } from "../../tests/window/harness/page";
import { until } from "../../tests/window/harness/wait";
import { loadAverage, report, windowNote } from "./figures";
import {
  answer,
  keyGapMilliseconds,
  keys,
  lastWords,
  replyEnd,
  storedTurns,
  streamQuestion,
} from "./long-reply";
import { quantile, readWatched, watchPage, type Watched } from "./page-watch";
import { fillThread, launchWithAgent, sendFromComposer, settleMilliseconds } from "./thread";

const desktop = useDesktop();

// Short enough to see a long task to within a few milliseconds, long enough to cost the page nothing.
const timerMilliseconds = 4;
// The display's frame, at 60 a second.
const frameMilliseconds = 1000 / 60;
const sleep = (milliseconds: number) => new Promise((resolve) => setTimeout(resolve, milliseconds));

const typeKeys = (letter: string, count = keys) =>
  desktop.run("xdotool", "type", "--delay", String(keyGapMilliseconds), letter.repeat(count));

// While the reply streams, keys are typed until this long before the model's last piece: the worst point for its end.
// The running reply, held back while the keys come, then catches up in steps, and the end comes in the middle of
// them with much of it drawn and more held back. With the keys stopping 0.3 to 0.9 s before the end, the longest
// pause and the end's delay were at their worst from 0.3 to 0.4 s; a second or more before, the reply has caught up.
const stopBefore = 400;
const keysABatch = 10;

/** Types in batches while the reply streams, until the last key comes `stopBefore` before the model's last piece. */
async function typeUntilNearEnd(letter: string) {
  let keyFor = keyGapMilliseconds;
  for (;;) {
    const count = Math.min(keysABatch, Math.floor((replyEnd.dueAt - stopBefore - Date.now()) / keyFor));
    if (count < 1) return;
    const from = Date.now();
    await typeKeys(letter, count);
    keyFor = (Date.now() - from) / count;
  }
}

/** A turn as the page saw it, and from the model's last piece to the finished reply painted. */
type Turn = Watched & { endToPaint: number; typedFor: number; typedBeforeEnd: number };
type Costs = { typing: number[]; typingParts: Watched["keyParts"]; streaming: Turn; plain: Turn };

/** Sends the long question from the composer, typing `meanwhile` keys while the reply streams. */
async function streamTurn(page: Page, meanwhile: string | undefined): Promise<Turn> {
  await sendFromComposer(desktop, page, streamQuestion);
  await until("the reply", () => page.evaluate(() => document.querySelector("[data-streaming]") !== null));
  const typedFrom = Date.now();
  if (meanwhile) await typeUntilNearEnd(meanwhile);
  const typedFor = Date.now() - typedFrom;
  await until("the reply painted whole", async () => (await page.evaluate(readWatched)).paintedAt > 0);
  const watched = await page.evaluate(readWatched);
  return {
    ...watched,
    endToPaint: watched.paintedAt - replyEnd.writtenAt,
    typedFor,
    // The reply's end costs more when the keys stop shortly before it: its held-back text is drawn then.
    typedBeforeEnd: replyEnd.writtenAt - typedFrom - typedFor,
  };
}

async function measure(page: Page, botId: string, threadId: string, shown: string): Promise<Costs> {
  await page.evaluate((route) => {
    location.hash = route;
    location.reload();
  }, `#/agents/${botId}/threads/${threadId}`);
  await page.waitForText(shown);
  await sleep(settleMilliseconds);
  await page.evaluate(watchPage, lastWords, timerMilliseconds, threadId);
  await page.click("textarea[aria-label=Message]");
  await desktop.waitForFocus("tavix");

  await typeKeys("a");
  await until("the last key", async () => (await page.evaluate(readWatched)).keys.length >= keys);
  const { keys: typing, keyParts: typingParts } = await page.evaluate(readWatched);
  const streaming = await streamTurn(page, "b");
  // The same reply again, with nobody typing: the thread holds the turn before as well.
  const plain = await streamTurn(page, undefined);
  return { typing, typingParts, streaming, plain };
}

const milliseconds = (value: number) => `${value.toFixed(0)} ms`;

test("a long streamed reply, and typing meanwhile, in a long thread of the window", async () => {
  const { page, bot, newThread } = await launchWithAgent(desktop, answer);
  const empty = await newThread();
  const long = await newThread();
  await fillThread(page, long.id);

  const load = loadAverage();
  const alone = await measure(page, bot.id, empty.id, "Ada");
  const crowded = await measure(page, bot.id, long.id, `Answer to Question ${storedTurns - 1}`);
  const note = windowNote(load, loadAverage());
  const { streaming } = crowded;
  if (process.env.TAVIX_BENCH_DETAIL) console.log(JSON.stringify({ alone, crowded }));
  const slowest = (values: number[]) => Math.max(...values);
  // The slowest tenth of the keys: the slowest key alone is one moment of a busy machine.
  const slowTenth = (values: number[]) => quantile(values, 0.9);
  const idleTyping = `${keys} keys in an empty thread, idle: slowest tenth ${milliseconds(slowTenth(alone.typing))}, slowest ${milliseconds(slowest(alone.typing))}`;
  // A key's stamp and the page's clock stand a few milliseconds apart in some runs of the program, the same in both
  // threads; keys typed into an idle page are handled at once, so their usual wait to be handled is that offset.
  const stampOffset = quantile(
    alone.typingParts.map(([handled]) => handled),
    0.5,
  );
  const frameLate = (parts: Watched["keyParts"]) =>
    parts.filter(([handled, framed]) => handled - stampOffset + framed > frameMilliseconds + 1).length;
  const lateKeys = `keys that waited more than a frame for theirs: ${frameLate(streaming.keyParts)} of ${streaming.keys.length} here, ${frameLate(alone.typingParts)} of ${alone.typing.length} in the empty thread idle`;
  report({
    name: `window conversation: slowest tenth of the keys, 1,000 messages, while a reply streams`,
    value: slowTenth(streaming.keys),
    unit: "ms",
    target: slowTenth(alone.typing),
    note: `${note}; ${idleTyping}; ${lateKeys}; slowest here ${milliseconds(slowest(streaming.keys))}, median ${milliseconds(quantile(streaming.keys, 0.5))} against ${milliseconds(quantile(alone.typing, 0.5))}; in an empty thread while a reply streams: slowest tenth ${milliseconds(slowTenth(alone.streaming.keys))}`,
  });
  const pausesAtStart = (turn: Turn) =>
    JSON.stringify(turn.pauses.filter(([at]) => at < turn.firstTextAt - turn.sentAt + 200));
  const turns = [
    ["nobody typing", crowded.plain, alone.plain],
    [`keys typed until ${stopBefore} ms before its end`, crowded.streaming, alone.streaming],
  ] as const;
  const keysEnd = (turn: Turn) =>
    turn.keys.length > 0
      ? `; ${turn.keys.length} keys typed over ${milliseconds(turn.typedFor)}, the last ${milliseconds(turn.typedBeforeEnd)} before the model's last piece`
      : "";
  for (const [how, turn, empty] of turns)
    report({
      name: `window conversation: longest pause of a ${timerMilliseconds} ms timer, a reply of 3,000 pieces, 1,000 messages, ${how}`,
      value: turn.longestPause,
      unit: "ms",
      target: 50,
      note: `${note}; ${milliseconds(turn.longestPauseAt)} after the send; at the turn's start ${pausesAtStart(turn)}${keysEnd(turn)}; in an empty thread: ${milliseconds(empty.longestPause)}`,
    });
  for (const [how, turn, empty] of turns)
    report({
      name: `window conversation: from the model's last piece to the finished reply painted, 1,000 messages, ${how}`,
      value: turn.endToPaint,
      unit: "ms",
      target: 100,
      note: `${note}; in an empty thread: ${milliseconds(empty.endToPaint)}; from the page's end of the turn to the frame that holds the reply: ${milliseconds(turn.shownAt - turn.endedAt)} (empty thread ${milliseconds(empty.shownAt - empty.endedAt)})`,
    });
});
