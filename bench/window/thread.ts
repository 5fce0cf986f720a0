// The long thread of the window's benchmarks, filled from the page as quickly as the scripted model answers.
import type { Page } from "../../tests/window/harness/page";
import { storedTurns } from "./long-reply";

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
