import { join } from "node:path";
import { DatabaseSync } from "node:sqlite";
import { expect, test } from "vitest";
import {
  asJson,
  awaitPlanState,
  BRIEF,
  draftPlan,
  type Script,
  startCampaign,
  TASKS,
} from "./harness/campaign";
import { type Driver, startDriver } from "./harness/driver";
import { openInterface } from "./harness/interface";
import { button, field, link, section, see } from "./harness/locators";

/** A page that sees nothing moving refreshes slowly, so tests wait on this before they open one. */
const snapshot = (driver: Driver, view: string) => () =>
  driver.call("announcement_workspace", { view, team: null });

/** A plan whose first day is done, after a new start: that is when goals are measured and teams review. */
async function planUnderWay({ script, daysLater = 0 }: { script?: Script; daysLater?: number } = {}) {
  const { driver: first, team } = await startCampaign(script);
  const id = await draftPlan(first, team);
  await first.call("announcement_approve", { id });
  await awaitPlanState(first, id, "finished");
  await first.quit();

  const database = new DatabaseSync(join(first.dataFolder, "announcements.db"));
  database.exec(`UPDATE announcement_coordination SET approved_on = date(approved_on, '-${daysLater} days')`);
  database.close();

  const driver = await startDriver({ home: first.home });
  await expect.poll(snapshot(driver, "roundtables")).toMatchObject({ reviews: [{}] });
  return { driver, team, id };
}

test("the three views show a plan under way, and a goal is measured by hand", async () => {
  const { driver, team } = await planUnderWay();
  const [lead, researcher, writer] = team;
  await expect.poll(snapshot(driver, "metrics")).toMatchObject({ meetings: [{ measurements: [{}, {}] }] });
  const page = await openInterface(driver, { route: "/execution" });

  const history = section(page, "Roundtable history");
  await see(history, "Plan available · 3 participants");
  await history.getByText(new RegExp(`^${lead.name} · .* · Continue plan$`)).click();
  await see(history, "The campaign is on track.");
  await button(page, "Marketing").click();
  await button(page, "Second Brain").click();
  await expect.poll(() => JSON.stringify(driver.events)).toMatch(/Second.+Brain\/marketing/);

  const titles = (column: string) => section(page, column).getByRole("heading", { level: 4 }).allInnerTexts();
  await button(page, "Kanban").click();
  await see(page, "2 of 3 tasks done");
  expect(await titles("Backlog")).toEqual([TASKS[2]]);
  await field(page, "Filter by agent").selectOption(writer.name);
  await see(page, "1 of 1 tasks done");
  expect(await titles("DONE")).toEqual([TASKS[1]]);
  expect(await field(page, "Team workload").getByRole("listitem").count()).toBe(1);

  const goal = (objective: string) => page.getByRole("article").filter({ hasText: objective });
  await button(page, "OKRs & KPIs").click();
  await see(page, "2 of 3 KPIs measured");
  await see(goal("Ship the campaign"), "Target not met at last reading");
  await see(goal("Win qualified leads"), "Target met at last reading");
  await goal("Win qualified leads").getByText("History · Automatic").click();
  await see(goal("Win qualified leads"), new RegExp(`^32 · ${researcher.name} · .*Leads: 32`, "s"));

  const replies = goal("Start conversations");
  await see(replies, /^Source unavailable\..* Retry · /);
  await button(replies, "Record measurement").press("Enter");
  await page.keyboard.type("7");
  await page.keyboard.press("Tab");
  await page.keyboard.type("The shared inbox");
  await page.keyboard.press("Enter");
  await see(page, "3 of 3 KPIs measured");
  expect(await button(replies, "Record measurement").evaluate((self) => self.matches(":focus"))).toBe(true);
  await replies.getByText("History · Manual").click();
  await see(replies, "7 · Manual · The shared inbox");
});

test("a review that asks for a meeting leads to its report, and back to the plan", async () => {
  const script: Script = ({ instructions }) => {
    if (instructions.startsWith("Team review")) return asJson({ meet: true, reason: "Nobody replies." });
    if (instructions.startsWith("Review synthesis")) return asJson({ report: "Ask a question.", goals: [] });
    return undefined;
  };
  const { driver } = await planUnderWay({ script });
  await expect.poll(snapshot(driver, "roundtables")).toMatchObject({ meetings: [{ state: "finished" }, {}] });
  const page = await openInterface(driver, { route: "/execution" });

  await see(page, "Roundtable requested");
  const review = page.getByRole("article").filter({ hasText: "Review complete" });
  await link(review, "Open roundtable").click();
  await see(page, "Ask a question.");
  await link(page, "Original plan").click();
  await page.getByText("Daily roadmap").click();
  await see(page.getByRole("listitem"), TASKS[2]);
});

test("a later day's task runs when its day has come, and the finished plan's brief can be reused", async () => {
  const { driver, team, id } = await planUnderWay({ daysLater: 8 });
  await expect
    .poll(() => driver.call("announcement_get", { id }))
    .toMatchObject({ coordination: { tasks: [{}, {}, { state: "ready" }] } });
  const page = await openInterface(driver, { route: `/announcements/${id}/plan` });

  await see(page, "3 of 3 tasks completed");
  await button(page, "Team channel").click();
  await see(section(page, "Team channel"), "Due today");

  await link(page, "Reuse brief").click();
  await see(page, "3 / 16");
  expect(await field(page, "Brief").inputValue()).toBe(BRIEF);
  const included = section(page, "Participants").getByRole("button", { pressed: true });
  expect((await included.allInnerTexts()).map((name) => name.trim())).toEqual(
    team.slice(0, 3).map(({ name }) => name),
  );
});
