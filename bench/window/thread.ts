// The long thread of the window's benchmarks, filled from the page as quickly as the scripted model answers.
import { MODEL_NAME, startModel } from "../../tests/browser/harness/model";
import { connectScriptedModel } from "../../tests/window/harness/model";
import type { Desktop } from "../../tests/window/harness/desktop";
import type { Page } from "../../tests/window/harness/page";
import { launch } from "../../tests/window/harness/program";
import { replyEnd, storedTurns } from "./long-reply";
import { restartWatch } from "./page-watch";

// How long the page is left after the question is typed, so that the keys' own work is over before the turn.
export const settleMilliseconds = 1_000;
const sleep = (milliseconds: number) => new Promise((resolve) => setTimeout(resolve, milliseconds));

/**
 * Types `question` into the composer in place of what it holds and sends it with Enter, once the page has settled;
 * the page's watch begins again just before, so that what it sees from then on is the turn's.
 */
export async function sendFromComposer(desktop: Desktop, page: Page, question: string): Promise<void> {
  await desktop.press("ctrl+a", "BackSpace");
  await desktop.run("xdotool", "type", question);
  await sleep(settleMilliseconds);
  await page.evaluate(restartWatch);
  replyEnd.writtenAt = 0;
  await desktop.press("Return");
}

/** The window against a scripted model that answers with `answer`, and one agent, Ada, whose threads it opens. */
export async function launchWithAgent(desktop: Desktop, answer: Parameters<typeof startModel>[0]) {
  const model = await startModel(answer);
  const { page } = await launch(desktop);
  await connectScriptedModel(page, model.baseUrl);
  const bot = await page.invoke<{ id: string }>("chat_bot_create", {
    name: "Ada",
    role: "Researcher",
    duties: "Finds things out.",
    boundaries: "Spends no money.",
    model: MODEL_NAME,
  });
  await page.evaluate(() => localStorage.setItem("tavix.ai-onboarding.seen", "1"));
  const newThread = () => page.invoke<{ id: string }>("chat_thread_create", { botId: bot.id });
  return { page, bot, newThread };
}

const turnsACall = 50;

/** Runs turns one after another from the page, as many as a script may take. */
export async function fillThread(page: Page, threadId: string): Promise<void> {
  for (let first = 0; first < storedTurns; first += turnsACall) {
    await page.evaluate(
      async (threadId, first, count) => {
        let ended = 0;
        const stop = await window.__TAVIX__.event.listen("chat://done", ({ payload }) => {
          if ((payload as { threadId: string }).threadId === threadId) ended++;
        });
        for (let turn = first; turn < first + count; ++turn) {
          const before = ended;
          await window.__TAVIX__.core.invoke("chat_send", { threadId, content: `Question ${turn}` });
          while (ended === before) await new Promise((resolve) => setTimeout(resolve, 2));
        }
        stop();
      },
      threadId,
      first,
      Math.min(turnsACall, storedTurns - first),
    );
  }
}
