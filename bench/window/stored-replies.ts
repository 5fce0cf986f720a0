// A thread of long stored replies, each at the length of the longest message that is drawn whole, and what opening
// it costs the page.
import type { Page } from "../../tests/window/harness/page";
import { until } from "../../tests/window/harness/wait";
import { lastWords } from "./long-reply";
import { moveOfWhatIsRead, type Moves } from "./reading";
import { settleMilliseconds } from "./thread";

const sleep = (milliseconds: number) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// A report as a model writes one, at the length of the longest message that is drawn whole: sections of a heading,
// paragraphs of words, a list and now and then a block of code. Each report of a thread has words of its own.
export const reportQuestion = "Report";
export const storedReplies = 10;
export const reportCharacters = 199_000;
export function storedReport(report: number): string {
  const sections: string[] = [];
  let length = 0;
  for (let section = 0; length < reportCharacters - 2_000; ++section) {
    const words = (count: number) =>
      Array.from({ length: count }, (_, word) => `word${(report * 7919 + section * 31 + word) % 9973}`).join(
        " ",
      );
    const text = [
      `## Section ${report}.${section}`,
      `${words(40)} with **some** emphasis and a [link](https://example.test/${section}).`,
      `${words(60)}.`,
      `- ${words(8)}\n- ${words(10)}\n- ${words(6)}`,
      section % 4 === 0
        ? `\`\`\`ts\nconst total${section} = items.reduce((sum, item) => sum + item * ${report}, 0);\n\`\`\``
        : `${words(30)}.`,
    ].join("\n\n");
    sections.push(text);
    length += text.length + 2;
  }
  return `${sections.join("\n\n")}\n\n${lastWords}`;
}

export type Opening = {
  /** From the change of address to the first frame that shows the last reply, painted. */
  shown: number;
  /** From the change of address to the first frame that shows every reply parsed, painted. */
  parsed: number;
  /** The longest pause of the timer until the last reply was shown, and after it. */
  longestBefore: number;
  longestAfter: number;
  /** Pauses over 50 ms: [start since the change of address, length]. */
  pauses: [number, number][];
};

/**
 * Goes to a thread by its address, as the shell's links do, and notes, with a timer of a few milliseconds, how long
 * the page was busy until the last of its replies was shown and until all of them were parsed.
 */
function watchOpening(route: string, lastWords: string, replies: number, timerMilliseconds: number): void {
  const page = window as typeof window & { opening?: Opening };
  const pauses: [number, number][] = [];
  const started = performance.now();
  let shownAt = 0;
  let longestBefore = 0;
  let longestAfter = 0;
  let due = started + timerMilliseconds;
  let watching = true;
  const tick = () => {
    const now = performance.now();
    const late = now - due;
    if (shownAt && due > shownAt) longestAfter = Math.max(longestAfter, late);
    else longestBefore = Math.max(longestBefore, late);
    if (late > 50) pauses.push([Math.round(due - started), Math.round(late)]);
    due = now + timerMilliseconds;
    if (watching) setTimeout(tick, timerMilliseconds);
  };
  setTimeout(tick, timerMilliseconds);
  const drawn = () => [...document.querySelectorAll("[role=log] .chat-markdown")];
  const look = () => {
    const shown = drawn();
    if (!shownAt && shown.length >= replies && shown.at(-1)!.textContent!.trimEnd().endsWith(lastWords)) {
      shownAt = performance.now();
      setTimeout(() => (shownAt = performance.now()));
    }
    const plain = shown.some((reply) => reply.querySelector(".whitespace-pre-wrap"));
    if (shownAt && !plain) {
      setTimeout(() => {
        watching = false;
        page.opening = {
          shown: shownAt - started,
          parsed: performance.now() - started,
          longestBefore,
          longestAfter,
          pauses,
        };
      });
    } else requestAnimationFrame(look);
  };
  location.hash = route;
  requestAnimationFrame(look);
}

/** Fills a thread with stored long reports, from the page, as quickly as the scripted model answers. */
export async function fillWithReports(page: Page, threadId: string): Promise<void> {
  await page.evaluate(
    async (threadId, count, question) => {
      let ended = 0;
      const stop = await window.__TAVIX__.event.listen("chat://done", ({ payload }) => {
        if ((payload as { threadId: string }).threadId === threadId) ended++;
      });
      for (let turn = 0; turn < count; ++turn) {
        await window.__TAVIX__.core.invoke("chat_send", { threadId, content: `${question} ${turn}` });
        while (ended === turn) await new Promise((resolve) => setTimeout(resolve, 5));
      }
      stop();
    },
    threadId,
    storedReplies,
    reportQuestion,
  );
}

/** Opens the thread of stored reports from another one, whose short reply has loaded the renderer's script. */
export async function openReports(page: Page, route: string, timerMilliseconds: number): Promise<Opening> {
  await sleep(settleMilliseconds);
  await page.evaluate(watchOpening, route, lastWords, storedReplies, timerMilliseconds);
  return until("the reports parsed", () =>
    page.evaluate(() => (window as typeof window & { opening?: Opening }).opening),
  );
}

/**
 * Opens the thread of stored reports from `from`, where the renderer is loaded, in the office's low panel or in the
 * whole page, scrolls up by `up` pixels 200 ms after its last reply was shown, and answers how far what was read
 * moved then.
 */
export async function scrollUpInReports(
  page: Page,
  from: string,
  reports: string,
  whole: boolean,
  up: number,
): Promise<Moves> {
  await page.evaluate((route) => {
    location.hash = route;
    location.reload();
  }, from);
  await until("the composer", () =>
    page.evaluate(() => document.querySelector("textarea[aria-label=Message]") !== null),
  );
  await sleep(settleMilliseconds);
  await page.evaluate(
    (route, lastWords, replies) =>
      new Promise<void>((resolve) => {
        location.hash = route;
        const look = () => {
          const shown = [...document.querySelectorAll("[role=log] .chat-markdown")];
          if (shown.length >= replies && shown.at(-1)!.textContent!.trimEnd().endsWith(lastWords)) resolve();
          else requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      }),
    reports,
    lastWords,
    storedReplies,
  );
  if (whole) await page.click("button[aria-label='Expand chat']");
  await sleep(200);
  return page.evaluate(moveOfWhatIsRead, { up });
}
