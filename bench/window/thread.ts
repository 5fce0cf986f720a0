// The long thread of the window's benchmarks, filled from the page as quickly as the scripted model answers.
import { MODEL_NAME, startModel } from "../../tests/browser/harness/model";
import { connectScriptedModel } from "../../tests/window/harness/model";
import type { Page } from "../../tests/window/harness/page";
import { launch } from "../../tests/window/harness/program";
import { storedTurns } from "./long-reply";

/** The window against a scripted model that answers with `answer`, and one agent, Ada, whose threads it opens. */
export async function launchWithAgent(
  desktop: Parameters<typeof launch>[0],
  answer: Parameters<typeof startModel>[0],
) {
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
