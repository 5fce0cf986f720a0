import { expect, test } from "vitest";
import { MODEL_NAME, startModel } from "../browser/harness/model";
import { useDesktop } from "./harness/desktop";
import { connectScriptedModel } from "./harness/model";
import type { Page } from "./harness/page";
import { launch } from "./harness/program";

const desktop = useDesktop();

const ENTER = "\uE007";
const MESSAGE = "//*[@aria-label='Message']";

type Scroll = { top: number; room: number };

/** Where the element scrolls to, and how far it can: a thread's list scrolls from its end at 0 to its top below. */
const scrollOf = (page: Page, selector: string) =>
  page.evaluate((css): Scroll => {
    const element = document.querySelector(css)!;
    return { top: Math.round(element.scrollTop), room: element.scrollHeight - element.clientHeight };
  }, selector);

/** Real key presses, and the place that the element's scroll reaches once it satisfies `reached`. */
async function afterKeys(page: Page, selector: string, keys: string[], reached: (scroll: Scroll) => boolean) {
  await desktop.press(...keys);
  // The scroll is animated, and slower on a busy machine: the next key waits until this one has come to rest where
  // it should, so that it does not meet an animation still under way.
  let last = Number.NaN;
  await expect
    .poll(
      async () => {
        const scroll = await scrollOf(page, selector);
        const resting = scroll.top === last;
        last = scroll.top;
        return resting && reached(scroll);
      },
      { interval: 100, timeout: 15_000 },
    )
    .toBe(true);
  return last;
}

test("the settings panel scrolls with the keys as soon as it is open, and after a click in it", async () => {
  const { page } = await launch(desktop);
  await page.evaluate(() => void (location.hash = "#/settings"));
  await page.waitForText("Updates");
  await desktop.waitForFocus("tavix");
  const panel = "[role=dialog] .overflow-y-auto";
  expect((await scrollOf(page, panel)).room).toBeGreaterThan(0);
  const keys = (reached: (scroll: Scroll) => boolean, ...names: string[]) =>
    afterKeys(page, panel, names, reached);

  await keys(({ top }) => top > 0, "Next");
  await keys(({ top, room }) => top === room, "End");
  await keys(({ top }) => top === 0, "Home");
  await keys(({ top }) => top > 0, "Down");

  await page.click("//h1[normalize-space(.)='Settings']");
  await keys(({ top, room }) => top === room, "End");
  await keys(({ top, room }) => top < room, "Prior");
});

test("a thread scrolls with PageUp, PageDown, Home and End while its composer has the focus", async () => {
  const paragraphs = Array.from({ length: 80 }, (_, index) => `Paragraph ${index + 1} of the answer.`);
  const model = await startModel(() => ({ text: paragraphs.join("\n\n") }));
  const { page } = await launch(desktop);
  await connectScriptedModel(page, model.baseUrl);
  const setup = { role: "Researcher", duties: "Reads.", boundaries: "None.", model: MODEL_NAME };
  const bot = await page.invoke<{ id: string }>("chat_bot_create", { name: "Ada", ...setup });
  const thread = await page.invoke<{ id: string }>("chat_thread_create", { botId: bot.id });
  await page.invoke("chat_send", { threadId: thread.id, content: "Tell me all." });
  await page.evaluate((route) => void (location.hash = route), `#/agents/${bot.id}/threads/${thread.id}`);
  await page.waitForText("Paragraph 80 of the answer.");
  await desktop.waitForFocus("tavix");
  const list = "[role=log]";
  const keys = (reached: (scroll: Scroll) => boolean, ...names: string[]) =>
    afterKeys(page, list, names, reached);
  await page.click(MESSAGE);

  expect((await scrollOf(page, list)).room).toBeGreaterThan(0);
  const onePage = await keys(({ top }) => top < 0, "Prior");
  const twoPages = await keys(({ top }) => top < onePage, "Prior");
  await keys(({ top }) => top > twoPages && top < 0, "Next");
  await keys(({ top, room }) => top === -room, "Home");
  await keys(({ top }) => top === 0, "End");

  // In a composer that holds text, Home and End move its caret, and the arrows stay its own. The composer passes a
  // key on to the thread as it comes, so the thread has not moved once the caret has.
  await page.type(MESSAGE, "Once more.");
  await desktop.press("Home", "Up", "Down", "Up");
  const caret = () => page.evaluate(() => (document.activeElement as HTMLTextAreaElement).selectionStart);
  await expect.poll(caret).toBe(0);
  expect((await scrollOf(page, list)).top).toBe(0);

  // Right after a send, with the focus in the emptied composer.
  await page.type(MESSAGE, ENTER);
  const answers = async () => (await page.text()).split("Paragraph 80 of the answer.").length - 1;
  await expect.poll(answers).toBe(2);
  await keys(({ top, room }) => top === -room, "Home");
  await keys(({ top }) => top === 0, "End");
  await keys(({ top }) => top < 0, "Prior");
});
