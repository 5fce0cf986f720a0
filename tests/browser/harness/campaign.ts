import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { expect } from "vitest";
import type { Driver } from "./driver";
import type { ModelRequest, Reply } from "./model";
import { startWorkspace } from "./workspace";

export type Agent = { id: string; name: string };
export type Team = [lead: Agent, researcher: Agent, writer: Agent, ...others: Agent[]];

/** A request to the model, as scripts tell them apart. */
export type Question = {
  instructions: string;
  /** The id of the task, when a mission asks. */
  task: string | undefined;
  toolResults: number;
};

/** Answers the questions that matter to a test, and leaves the others to go well. */
export type Script = (question: Question) => Reply | undefined;

export const BRIEF = "Launch the spring newsletter and bring in twenty qualified leads within two weeks.";
export const TASKS = ["Research the audience", "Write the first issue", "Report on the results"] as const;

export const asJson = (value: unknown): Reply => ({ text: JSON.stringify(value) });

export function questionOf({ messages }: ModelRequest): Question {
  const contents = (role: string) =>
    messages.filter((message) => message.role === role).map(({ content }) => String(content));
  const brief = contents("user").find((content) => content.startsWith("{"));
  return {
    instructions: contents("system")[0] ?? "",
    task: brief && JSON.parse(brief).task?.id,
    toolResults: contents("tool").length,
  };
}

function offers([, researcher, writer]: Team) {
  const offer = (title: string, { id }: Agent) => ({
    title,
    instructions: "Keep it to one page.",
    ownerId: id,
    value: "The team can go on.",
    acceptance: "A written result.",
  });
  return { tasks: [offer(TASKS[0], researcher), offer(TASKS[1], writer), offer(TASKS[2], researcher)] };
}

/** Two tasks for the first day, one after the other, and one for the ninth. */
function plan([lead, researcher, writer]: Team) {
  const goal = (id: string, objective: string, target: string, source: string, owner: Agent) => ({
    id,
    objective,
    keyResult: `The ${id} count is ${target} by the end of the campaign`,
    kpi: `Number of ${id}`,
    target,
    deadline: "day 14",
    source,
    cadence: "daily",
    ownerId: owner.id,
  });
  return {
    report: "# Spring newsletter\n\nWe learn who reads us, write for them, and count the leads.",
    goals: [
      goal("leads", "Win qualified leads", ">= 20", "file:reports/leads.csv", researcher),
      goal("deliverables", "Ship the campaign", ">= 3", "office:completed", lead),
      goal("replies", "Start conversations", ">= 5", "unavailable", writer),
    ],
    tasks: [
      { id: "item1", dependsOn: [], day: 1, goalId: "leads" },
      { id: "item2", dependsOn: ["item1"], day: 1, goalId: "replies" },
      { id: "item3", dependsOn: ["item2"], day: 9, goalId: "deliverables" },
    ],
  };
}

export function usualAnswer({ instructions, task }: Question, team: Team): Reply {
  const answers = {
    Suggest: [],
    Recommend: [],
    "Team backlog": offers(team),
    "Decide on": plan(team),
    "Director policy": {
      kind: "business",
      category: "budget",
      question: "Buy a mailing list?",
      recommendation: "Rent one for a month.",
      impact: "It costs 50.",
    },
    "KPI observation": { operation: "direct", inputs: [{ quote: "Leads: 32", number: "32" }] },
    "Team review": { meet: false, reason: "The campaign is on track." },
  };
  const known = Object.entries(answers).find(([opening]) => instructions.startsWith(opening));
  return known
    ? asJson(known[1])
    : { text: task ? `Result of ${task}` : `${instructions.split(" ")[0]} note` };
}

/** The marketing team, with a model that plans and carries out a small campaign. */
export async function startCampaign(script: Script = () => undefined) {
  const { driver } = await startWorkspace((request) => {
    const question = questionOf(request);
    return script(question) ?? usualAnswer(question, team);
  });
  await driver.call("team_install", { id: "marketing" });
  const team: Team = (await driver.call<{ agents: Team }>("announcement_roster")).agents;

  const reports = join(driver.dataFolder, "workspaces", team[1].id, "reports");
  mkdirSync(reports, { recursive: true });
  writeFileSync(join(reports, "leads.csv"), "Leads: 32");
  return { driver, team };
}

export async function awaitPlanState(driver: Driver, id: string, state: string) {
  await expect.poll(() => driver.call("announcement_get", { id })).toMatchObject({ coordination: { state } });
}

/** Announces the brief to the first three of the team, and answers its id once the draft is there. */
export async function draftPlan(driver: Driver, team: Team): Promise<string> {
  const id = crypto.randomUUID();
  await driver.call("announcement_submit", { id, prompt: BRIEF, reviewed: team.slice(0, 3) });
  await awaitPlanState(driver, id, "draft");
  return id;
}
