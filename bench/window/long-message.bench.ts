// A reply of a megabyte in the program's own window: what it costs the page when it comes, and what it costs the
// turns after it in the same thread, beside the same turns in a thread without it.
import { test } from "vitest";
import { useDesktop } from "../../tests/window/harness/desktop";
import type { Page } from "../../tests/window/harness/page";
import { until } from "../../tests/window/harness/wait";
import { loadAverage, report, windowNote } from "./figures";
import { lastWords, replyEnd, replyPieces, streamQuestion } from "./long-reply";
import { quantile, readWatched, watchPage, type Watched } from "./page-watch";
import { moveOfWhatIsRead, type Moves } from "./reading";
import { fillThread, launchWithAgent, sendFromComposer, settleMilliseconds } from "./thread";
import {
  fillWithReports,
  openReports,
  reportCharacters,
  reportQuestion,
  scrollUpInReports,
  storedReplies,
  storedReport,
} from "./stored-replies";

const desktop = useDesktop();

const timerMilliseconds = 4;
const thinkingMilliseconds = 2_000;
const sleep = (milliseconds: number) => new Promise((resolve) => setTimeout(resolve, milliseconds));

const megabyteQuestion = "Megabyte";
const thinkQuestion = "Think";
const lineQuestion = "Line";
const megabyteLine = () => `${"word ".repeat(200_000)}${lastWords}`;
// Short paragraphs, as a long report or a log would come: about 18,000 blocks.
const megabyte = () =>
  Array.from({ length: 18_000 }, (_, index) => `Paragraph ${index} says a few plain words here.\n\n`).join(
    "",
  ) + lastWords;

const stamped = (pieces: (string | Promise<unknown>)[]) => [
  ...pieces,
  {
    then(done: () => void) {
      replyEnd.writtenAt = Date.now();
      done();
    },
  } as unknown as Promise<unknown>,
];

function answer({ messages }: { messages: { role: string; content: unknown }[] }) {
  const question = String(messages.findLast(({ role }) => role === "user")?.content ?? "");
  if (question === streamQuestion) return { text: replyPieces() };
  if (question === megabyteQuestion) return { text: stamped([megabyte()]) };
  if (question === lineQuestion) return { text: stamped([megabyteLine()]) };
  if (question.startsWith(reportQuestion)) return { text: [storedReport(Number(question.split(" ")[1]))] };
  if (question === thinkQuestion)
    return { text: stamped([sleep(thinkingMilliseconds), `I thought about it. ${lastWords}`]) };
  return { text: `Answer to ${question}` };
}

type Turn = Watched & {
  endToPaint: number;
  endToParsed: number;
  paintedPlain: boolean;
  thinkingFrames: number[];
};

type Parsed = { paintedPlain: boolean; parsedAt: number };
type ParsedWindow = typeof window & {
  parsed: Parsed;
  watched: Watched;
  __TAVIX__: {
    event: { listen(name: string, handler: (event: { payload: unknown }) => void): Promise<unknown> };
  };
};

/**
 * Notes whether the finished reply was painted with pieces still shown as their plain text, and when the first frame
 * that shows it wholly parsed had been painted (on the wall clock).
 */
function watchParsed(threadId: string): void {
  const page = window as ParsedWindow;
  page.parsed = { paintedPlain: false, parsedAt: 0 };
  void page.__TAVIX__.event.listen("chat://done", ({ payload }) => {
    if ((payload as { threadId?: string }).threadId !== threadId) return;
    const parsed: Parsed = (page.parsed = { paintedPlain: false, parsedAt: 0 });
    let shown = false;
    const look = () => {
      const replies = document.querySelectorAll("[role=log] .chat-markdown");
      const plain = replies[replies.length - 1]?.querySelector(".whitespace-pre-wrap") != null;
      if (page.watched.shownAt > 0 && !shown) {
        shown = true;
        parsed.paintedPlain = plain;
      }
      if (shown && !plain) setTimeout(() => (parsed.parsedAt = Date.now()));
      else requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
}

/** Notes the time between the frames drawn while the page waits for the reply's first text. */
function watchThinking(): void {
  const page = window as typeof window & { thinkingFrames: number[]; watched: Watched };
  page.thinkingFrames = [];
  addEventListener(
    "keydown",
    (event) => {
      if (event.key !== "Enter") return;
      const frames: number[] = (page.thinkingFrames = []);
      let last = performance.now();
      const frame = () => {
        const now = performance.now();
        frames.push(now - last);
        last = now;
        if (!page.watched.firstTextAt) requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    },
    true,
  );
}

/** How far an element moved: at most, at the end, and in how many frames it stood a pixel or more away. */
type Shift = { largest: number; last: number; frames: number };

/**
 * Scrolls to the element that `selector` picks in the middle of the last reply, and answers how far it moved
 * afterwards, in pixels, in the 30 frames after it landed. What would move it are the parts of the reply around it
 * laid out for the first time, of another height than was assumed. Where it stands is read in each frame after its layout and the page's own observers of size,
 * as the frame is painted.
 */
async function shiftAfterScroll(selector: string): Promise<Shift> {
  const replies = document.querySelectorAll("[role=log] .chat-markdown");
  const reply = replies[replies.length - 1]!;
  const targets = reply.querySelectorAll(selector);
  const target = targets[Math.floor(targets.length / 2)]!;
  target.scrollIntoView({ block: "start" });
  const landed = target.getBoundingClientRect().top;
  // An observer made after the page's own is called after them, and one whose element changes size in every frame
  // is called in every frame.
  const probe = document.body.appendChild(document.createElement("div"));
  const shift: Shift = { largest: 0, last: 0, frames: 0 };
  let frames = 0;
  await new Promise<void>((resolve) => {
    const observer = new ResizeObserver(() => {
      shift.last = Math.abs(target.getBoundingClientRect().top - landed);
      shift.largest = Math.max(shift.largest, shift.last);
      if (shift.last >= 1) shift.frames++;
      if (frames >= 30) {
        observer.disconnect();
        probe.remove();
        resolve();
      } else requestAnimationFrame(() => (probe.style.width = `${(++frames % 2) + 1}px`));
    });
    observer.observe(probe);
  });
  return shift;
}

const shiftNote = ({ last, frames }: Shift) =>
  `${last.toFixed(0)} px at the end, a pixel or more away in ${frames} frames`;

async function turn(page: Page, question: string, meanwhile?: () => Promise<unknown>): Promise<Turn> {
  await sendFromComposer(desktop, page, question);
  await until("the reply painted whole", async () => (await page.evaluate(readWatched)).paintedAt > 0);
  const watched = await page.evaluate(readWatched);
  await meanwhile?.();
  const thinkingFrames = await page.evaluate(
    () => (window as typeof window & { thinkingFrames: number[] }).thinkingFrames,
  );
  const readParsed = () => (window as ParsedWindow).parsed;
  await until("the reply parsed whole", async () => (await page.evaluate(readParsed)).parsedAt > 0);
  const { paintedPlain, parsedAt } = await page.evaluate(readParsed);
  return {
    ...watched,
    endToPaint: watched.paintedAt - replyEnd.writtenAt,
    endToParsed: parsedAt - replyEnd.writtenAt,
    paintedPlain,
    thinkingFrames,
  };
}

async function open(page: Page, botId: string, threadId: string): Promise<void> {
  await page.evaluate((route) => {
    location.hash = route;
    location.reload();
  }, `#/agents/${botId}/threads/${threadId}`);
  await until("the composer", () =>
    page.evaluate(() => document.querySelector("textarea[aria-label=Message]") !== null),
  );
  await sleep(settleMilliseconds);
  await page.evaluate(watchPage, lastWords, timerMilliseconds, threadId);
  await page.evaluate(watchThinking);
  await page.evaluate(watchParsed, threadId);
  await page.click("textarea[aria-label=Message]");
  await desktop.waitForFocus("tavix");
}

test("a reply of a megabyte, and the turns after it", async () => {
  const { page, bot, newThread } = await launchWithAgent(desktop, answer);
  const start = await newThread();
  const fresh = await newThread();
  const oneLine = await newThread();
  const long = await newThread();
  await fillThread(page, long.id);
  const reports = await newThread();
  await fillWithReports(page, reports.id);

  const load = loadAverage();
  // Each fresh thread first draws a short reply, so that the renderer's script is loaded before the long one comes.
  await open(page, bot.id, start.id);
  await turn(page, thinkQuestion);
  const reportsRoute = `#/agents/${bot.id}/threads/${reports.id}`;
  const opened = await openReports(page, reportsRoute, timerMilliseconds);
  const scrolls = [];
  for (const whole of [false, true])
    for (const up of [800, 2_500]) {
      const from = `#/agents/${bot.id}/threads/${start.id}`;
      scrolls.push({ whole, up, ...(await scrollUpInReports(page, from, reportsRoute, whole, up)) });
    }
  await open(page, bot.id, fresh.id);
  await turn(page, thinkQuestion);
  let readWhileParsing: Moves | undefined;
  const alone = await turn(page, megabyteQuestion, async () => {
    readWhileParsing = await page.evaluate(moveOfWhatIsRead, { untilParsed: true });
  });
  const shift = await page.evaluate(shiftAfterScroll, "p");
  await open(page, bot.id, oneLine.id);
  await turn(page, thinkQuestion);
  const line = await turn(page, lineQuestion);
  await open(page, bot.id, long.id);
  const before = { think: await turn(page, thinkQuestion), stream: await turn(page, streamQuestion) };
  const crowded = await turn(page, megabyteQuestion);
  const after = { think: await turn(page, thinkQuestion), stream: await turn(page, streamQuestion) };
  const note = windowNote(load, loadAverage());
  if (process.env.TAVIX_BENCH_DETAIL)
    console.log(JSON.stringify({ alone, line, before, crowded, after, opened }));

  const pauses = (turn: Turn) => JSON.stringify(turn.pauses.filter(([, length]) => length > 50));
  const megabytes = [
    ["1 MB of short paragraphs at once, a new thread", alone],
    ["1 MB of short paragraphs at once, 1,000 messages", crowded],
    ["1 MB in one line at once, a new thread", line],
  ] as const;
  for (const [what, turn] of megabytes) {
    report({
      name: `window long message: from the model's last piece to the reply painted, ${what}`,
      value: turn.endToPaint,
      unit: "ms",
      target: 100,
      note: `${note}; painted ${turn.paintedPlain ? "with pieces shown as their plain text" : "parsed"}; pauses over 50 ms of a ${timerMilliseconds} ms timer, [since the send, length]: ${pauses(turn)}`,
    });
    report({
      name: `window long message: from the model's last piece to the reply parsed whole, ${what}`,
      value: turn.endToParsed,
      unit: "ms",
      target: turn.endToPaint,
      note: `${note}; the target is when it was painted`,
    });
    report({
      name: `window long message: longest pause of a ${timerMilliseconds} ms timer, ${what}`,
      value: turn.longestPause,
      unit: "ms",
      target: 50,
      note,
    });
  }
  const pixels = (value: number) => `${value.toFixed(1)} px`;
  const opening = `a thread of ${storedReplies} stored replies of ${reportCharacters / 1000} KB`;
  report({
    name: `window long message: opening ${opening}, to the last reply painted`,
    value: opened.shown,
    unit: "ms",
    target: 1_000,
    note: `${note}; the target is a first drawing under a second; longest pause until then ${opened.longestBefore.toFixed(0)} ms; pauses over 50 ms of a ${timerMilliseconds} ms timer, [since the address changed, length]: ${JSON.stringify(opened.pauses)}`,
  });
  report({
    name: `window long message: opening ${opening}, longest pause of a ${timerMilliseconds} ms timer after the last reply was painted`,
    value: opened.longestAfter,
    unit: "ms",
    target: 50,
    note: `${note}; the target is the longest that a task of the page may take`,
  });
  report({
    name: `window long message: opening ${opening}, to every reply painted parsed`,
    value: opened.parsed,
    unit: "ms",
    target: opened.shown,
    note: `${note}; the target is when the last reply was painted`,
  });
  // The scroll position takes whole pixels, and words stand at fractions of one: what is read can be kept in place
  // to within a pixel.
  const wholePixel = 1;
  for (const whole of [false, true]) {
    const these = scrolls.filter((scroll) => scroll.whole === whole);
    report({
      name: `window long message: largest move of what is read after scrolling up soon after opening ${opening}, ${whole ? "the whole page" : "the office's low panel"}`,
      value: Math.max(...these.flatMap(({ scrolled, read }) => [scrolled.largest, read.largest])),
      unit: "px",
      target: wholePixel,
      note: `${note}; scrolled up 200 ms after the last reply was shown; ${these.map(({ up, scrolled, read }) => `${up} px up: what stood at the middle of the sight moved ${pixels(scrolled.largest)} in the first frame, the word there then ${pixels(read.largest)} in the 60 frames after (${pixels(read.last)} at the end)`).join("; ")}`,
    });
  }
  const { scrolled, read } = readWhileParsing!;
  report({
    name: "window long message: largest move of what is read after scrolling into the middle of a 1 MB reply while it is parsed",
    value: Math.max(scrolled.largest, read.largest),
    unit: "px",
    target: wholePixel,
    note: `${note}; what stood at the middle of the sight moved ${pixels(scrolled.largest)} in the first frame, the word there then ${pixels(read.largest)} until the reply was parsed whole (${pixels(read.last)} at the end, a pixel or more away in ${read.frames} frames)`,
  });
  report({
    name: "window long message: largest shift after scrolling into the middle of a 1 MB reply",
    value: shift.largest,
    unit: "px",
    target: 0,
    note: `${note}; ${shiftNote(shift)}`,
  });
  const thinking = (turn: Turn) => quantile(turn.thinkingFrames, 0.5);
  report({
    name: `window long message: median frame while "Thinking…" shows, 1,000 messages and a 1 MB reply`,
    value: thinking(after.think),
    unit: "ms",
    target: thinking(before.think),
    note: `${note}; the target is the same turn in the same thread before the 1 MB reply; slowest frame ${Math.round(Math.max(...after.think.thinkingFrames))} ms against ${Math.round(Math.max(...before.think.thinkingFrames))}`,
  });
  const milliseconds = (value: number) => `${value.toFixed(0)} ms`;
  report({
    name: "window long message: from the model's last piece to a reply of 3,000 pieces painted, 1,000 messages and a 1 MB reply",
    value: after.stream.endToPaint,
    unit: "ms",
    target: 100,
    note: `${note}; before the 1 MB reply: ${milliseconds(before.stream.endToPaint)}`,
  });
  report({
    name: `window long message: longest pause of a ${timerMilliseconds} ms timer, a reply of 3,000 pieces, 1,000 messages and a 1 MB reply`,
    value: after.stream.longestPause,
    unit: "ms",
    target: 50,
    note: `${note}; before the 1 MB reply: ${milliseconds(before.stream.longestPause)}`,
  });
});
