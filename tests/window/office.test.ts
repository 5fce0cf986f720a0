import { expect, test } from "vitest";
import { MODEL_NAME, startModel } from "../browser/harness/model";
import { useDesktop } from "./harness/desktop";
import { framesAskedFor } from "./harness/frames";
import type { Page } from "./harness/page";
import { launch } from "./harness/program";
import { connectScriptedModel } from "./harness/model";
import { showRunningPlan } from "./harness/running-plan";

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

// Where GL is drawn in software, as here, every step of a label costs the window a frame of the whole page.
test("the running missions' labels sweep together, and step about once a second", async () => {
  const { page } = await showRunningPlan(desktop);
  const positions = await page.evaluate(async () => {
    const labels = [...document.querySelectorAll(".text-shimmer")];
    const seen: string[][] = [];
    for (const end = performance.now() + 8000; performance.now() < end;)
      await new Promise((resolve) => setTimeout(resolve, 20)).then(() =>
        seen.push(labels.map((label) => getComputedStyle(label).backgroundPosition)),
      );
    return seen;
  });
  expect(positions.filter(([first, ...others]) => others.some((other) => other !== first))).toEqual([]);
  const steps = positions.filter(([position], index) => index > 0 && position !== positions[index - 1]![0]);
  expect(steps.length).toBeGreaterThanOrEqual(4);
  expect(steps.length).toBeLessThanOrEqual(12);
});
