import { plan, task } from "@/test/plans";
import type { Goal, WorkspaceMeeting, TeamWorkspaceView } from "@/lib/bridge/announcements";
import { expect, test } from "vitest";
import { cardsOf, goalsOf, meetingsOf, meetingStatus, plansOf, teamsOf, withFilter } from "./workspace";

const goal = (id: string, ownerId: string) => ({ id, ownerId }) as Goal;
const meeting: WorkspaceMeeting = {
  id: "m",
  excerpt: "Launch",
  createdAt: "2025-03-01T10:00:00Z",
  plan: false,
  active: false,
  state: "running",
  phase: null,
  pending: 0,
  measurements: [],
  monitors: [],
  members: [
    { id: "ann", name: "Ann", teamId: "sales", teamName: "Sales" },
    { id: "bob", name: "Bob", teamId: "independent", teamName: "Independent" },
  ],
  coordination: plan({
    goals: [goal("helped", "bob"), goal("alone", "bob")],
    tasks: [task({ id: "a", ownerId: "ann", goalId: "helped" }), task({ id: "b", ownerId: "gone" })],
  }),
};
const workspace: TeamWorkspaceView = {
  reviews: [],
  teams: [{ id: "sales", name: "Sales", members: ["ann"] }],
  meetings: [meeting],
  workload: [],
};
const plans = plansOf(workspace.meetings);

test.each([
  ["view", "metrics", "view=metrics&team=t"],
  ["team", "", "view=kanban"],
  ["round", "r2", "view=kanban&team=t&round=r2"],
  ["agent", "b", "view=kanban&team=t&round=r&agent=b"],
] as const)("choosing the %s %j drops narrower filters", (key, value, expected) => {
  expect(String(withFilter(new URLSearchParams("view=kanban&team=t&round=r&agent=a"), key, value))).toBe(
    expected,
  );
});

test("a team sees the meetings it joined, its own tasks and the goals it works towards", () => {
  expect([...teamsOf(workspace).keys()]).toEqual(["sales", "independent"]);
  expect(["sales", "independent", "other"].map((team) => meetingsOf(workspace, team).length)).toEqual([
    1, 1, 0,
  ]);
  expect(cardsOf(plans, "sales")).toMatchObject([
    { owner: "Ann", source: expect.stringMatching(/^Launch · /) },
  ]);
  expect(goalsOf(plans, "sales").map(({ goal }) => goal.id)).toEqual(["helped"]);
});

test("without a team, cards name the owner's team and keep tasks of agents that have gone", () => {
  expect(cardsOf(plans, null)).toMatchObject([
    { owner: "Ann", source: expect.stringMatching(/^Sales · Launch · /) },
    { owner: "gone", source: expect.stringMatching(/^Launch · /) },
  ]);
});

test.each<[Partial<WorkspaceMeeting>, string]>([
  [{ state: "interrupted", phase: "discussion" }, "Interrupted · discussion"],
  [{ state: "finished" }, "Review complete"],
  [{ state: "finished", plan: true, active: true }, "Scheduled"],
  [{ state: "finished", plan: true }, "Plan available"],
])("the status of %j", (fields, expected) => {
  expect(meetingStatus({ ...meeting, ...fields })).toBe(expected);
});
