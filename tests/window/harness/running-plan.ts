// A plan whose two tasks of the first day run as missions that never end, shown in the real window.
import { asJson, BRIEF, questionOf, type Team, usualAnswer } from "../../browser/harness/campaign";
import { startModel } from "../../browser/harness/model";
import type { Desktop } from "./desktop";
import { connectScriptedModel } from "./model";
import { launch } from "./program";
import { until } from "./wait";

function twoTasksAtOnce([, researcher]: Team) {
  const goal = {
    id: "leads",
    objective: "Win qualified leads",
    keyResult: "The leads count is >= 20 by the end of the campaign",
    kpi: "Number of leads",
    target: ">= 20",
    deadline: "day 14",
    source: "unavailable",
    cadence: "daily",
    ownerId: researcher.id,
  };
  const task = (id: string) => ({ id, dependsOn: [], day: 1, goalId: "leads" });
  return {
    report: "# Spring newsletter\n\nTwo tasks at once.",
    goals: [goal],
    tasks: [task("item1"), task("item2")],
  };
}

/** Launches the program, and shows the plan's page once both its tasks run. */
export async function showRunningPlan(desktop: Desktop) {
  let team: Team | undefined;
  const model = await startModel((request) => {
    const question = questionOf(request);
    if (question.task) return { text: [new Promise(() => {})] };
    if (question.instructions.startsWith("Decide on")) return asJson(twoTasksAtOnce(team!));
    return usualAnswer(question, team!);
  });
  const program = await launch(desktop);
  const { page } = program;
  await connectScriptedModel(page, model.baseUrl);
  await page.invoke("team_install", { id: "marketing" });
  team = (await page.invoke<{ agents: Team }>("announcement_roster")).agents;
  const id = crypto.randomUUID();
  await page.invoke("announcement_submit", { id, prompt: BRIEF, reviewed: team.slice(0, 3) });
  await until("the draft", async () => {
    const announcement = await page.invoke<{ coordination?: { state: string } }>("announcement_get", { id });
    return announcement.coordination?.state === "draft";
  });
  await page.invoke("announcement_approve", { id });
  await page.evaluate((route) => {
    localStorage.setItem("tavix.ai-onboarding.seen", "1");
    location.hash = route;
    location.reload();
  }, `#/announcements/${id}/plan`);
  await until("both missions running", () =>
    page.evaluate(() => document.querySelectorAll(".text-shimmer").length === 2),
  );
  return program;
}
