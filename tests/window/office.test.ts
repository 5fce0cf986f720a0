import { expect, test } from "vitest";
import { MODEL_NAME, startModel } from "../browser/harness/model";
import { useDesktop } from "./harness/desktop";
import { framesAskedFor } from "./harness/frames";
import type { Page } from "./harness/page";
import { launch } from "./harness/program";
import { connectScriptedModel } from "./harness/model";

const desktop = useDesktop();

const ROUTINE_PROMPT = "Report on the night.";

const framesInASecond = (page: Page) => page.evaluate(framesAskedFor, 1000);

// The page learns of a turn that it did not start from the turn's own events; a plain reply has no activity lines.
test("a routine's plain reply shows its agent at work in the office while it streams", async () => {
  let release = () => {};
  const held = new Promise<void>((resolve) => (release = resolve));
  const model = await startModel(({ messages, tools }) =>
    tools?.length && JSON.stringify(messages).includes(ROUTINE_PROMPT)
      ? { text: ["All was quiet", held, " overnight."] }
      : { text: "[]" },
  );
  const { page } = await launch(desktop);
  await connectScriptedModel(page, model.baseUrl);
  const setup = { role: "Night watch", duties: "Watches.", boundaries: "Touches nothing." };
  const bot = await page.invoke<{ id: string }>("chat_bot_create", {
    name: "Ada",
    ...setup,
    model: MODEL_NAME,
  });
  await page.evaluate(() => {
    localStorage.setItem("tavix.ai-onboarding.seen", "1");
    location.hash = "#/";
    location.reload();
  });
  await expect.poll(() => page.evaluate(() => document.querySelector("canvas") !== null)).toBe(true);
  await expect.poll(() => framesInASecond(page)).toBe(0);

  const deltas = await page.record("chat://delta");
  await page.invoke("chat_routine_create", {
    botId: bot.id,
    name: "Night report",
    prompt: ROUTINE_PROMPT,
    model: MODEL_NAME,
    intervalSeconds: 1,
  });
  await expect.poll(async () => (await deltas()).length).toBe(1);
  await expect.poll(() => framesInASecond(page)).toBeGreaterThan(3);

  const done = await page.record("chat://done");
  release();
  await expect.poll(async () => (await done()).length).toBe(1);
  await expect.poll(() => framesInASecond(page)).toBe(0);
});
