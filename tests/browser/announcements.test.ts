import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { asJson, BRIEF, draftPlan, startCampaign, TASKS } from "./harness/campaign";
import { startDriver } from "./harness/driver";
import { openInterface } from "./harness/interface";
import { button, field, link, section, see } from "./harness/locators";

const consultation = {
  tool: { name: "director_consult", arguments: { question: "A mailing list?", recommendation: "Rent one." } },
};

const column = (page: Page, name: RegExp) => () =>
  page.getByRole("region", { name }).getByRole("heading", { level: 4 }).allInnerTexts();

test("a goal becomes a plan that is carried out", async () => {
  const discussion = Promise.withResolvers<void>();
  const { driver, team } = await startCampaign(({ instructions, task, toolResults }) => {
    if (instructions.startsWith("Recommend")) return asJson(["marketing"]);
    if (instructions.startsWith("Discuss")) return { text: [discussion.promise, "Agreed."] };
    if (task !== "item1") return undefined;
    const update = { tool: { name: "team_send", arguments: { kind: "update", body: "On it." } } };
    return [update, consultation][toolResults];
  });
  const [lead, researcher, writer, ...others] = team;
  const page = await openInterface(driver, { route: "/announcements" });

  await field(page, "Brief").fill(BRIEF);
  await button(field(page, "Suggested teams for this brief"), "Marketing").click();
  for (const { name } of others) await button(section(page, "Participants"), name).click();
  await button(page, "Start roundtable").click();

  const notes = section(page, "Round notes");
  await see(page, `${lead.name} is reviewing…`);
  await see(notes, "Discussion");
  expect(page.url()).toContain("?team=marketing");
  expect(await button(page, "Validation").isDisabled()).toBe(true);
  await button(page, "Brainstorm").click();
  expect(await notes.getByText("Brainstorm note").count()).toBe(3);
  discussion.resolve();

  await link(page, "Review plan").click();
  await page.getByRole("heading", { name: "Spring newsletter" }).waitFor();
  expect(await column(page, /^backlog$/i)()).toEqual(TASKS);
  await button(page, "Approve and run").click();

  await see(page, "Buy a mailing list?");
  await see(page, `Director · ${lead.name}`);
  expect(await column(page, /^doing$/i)()).toEqual([TASKS[0]]);
  expect(await column(page, /^todo$/i)()).toEqual([TASKS[1]]);

  await button(page, "Team channel").click();
  const channel = section(page, "Team channel");
  const message = (body: string) => channel.getByRole("listitem").filter({ hasText: body });
  await see(message("On it."), researcher.name);
  await field(channel, "Message type").selectOption("Change request");
  await field(channel, "Task").selectOption(TASKS[1]);
  await field(channel, "Message").fill("Keep it short.");
  await button(channel, "Send").click();
  await see(message("Keep it short."), `→ ${writer.name}`);

  await button(page, "Approve proposal").click();
  await expect.poll(column(page, /^done$/i)).toEqual(TASKS.slice(0, 2));
  await see(page, "2 of 3 tasks completed");
  await see(page, "Next automatic run");
  await see(message("Completed"), "Execution plan");

  const card = section(page, "DONE").getByRole("article").last();
  await card.getByText("View deliverable").click();
  await see(card, "Result of item2");
  const planAddress = page.url().split("?")[0];
  await link(card, "Open mission").click();
  await see(page.getByRole("log"), "Result of item2");
  await page.keyboard.press("Escape");
  await expect.poll(() => page.url()).toBe(planAddress);
});

test("a rejected proposal fails its task and blocks the next", async () => {
  const { driver, team } = await startCampaign(({ task }) => (task === "item1" ? consultation : undefined));
  const id = await draftPlan(driver, team);
  await driver.call("announcement_approve", { id });
  const page = await openInterface(driver, { route: `/announcements/${id}/plan` });

  await button(page, "Reject").click();
  await see(section(page, "Backlog"), "failed Business proposal rejected.");
  await see(section(page, "Backlog"), "blocked A prerequisite task did not complete.");
});

test("a meeting that a quit cut short is resumed", async () => {
  const reached = Promise.withResolvers<void>();
  let hangs = true;
  const { driver, team } = await startCampaign(({ instructions }) => {
    if (!hangs || !instructions.startsWith("Discuss")) return undefined;
    reached.resolve();
    return { text: [new Promise(() => {})] };
  });
  const id = crypto.randomUUID();
  await driver.call("announcement_submit", { id, prompt: BRIEF, reviewed: team.slice(0, 3) });
  await reached.promise;
  await driver.quit();
  hangs = false;

  const page = await openInterface(await startDriver({ home: driver.home }), { route: "/execution" });
  await see(page, "Interrupted · discussion");
  await link(page, "Open roundtable").click();
  await see(page, "The app closed during coordination.");
  await button(page, "Resume roundtable").click();
  await link(page, "Review plan").waitFor();
});
