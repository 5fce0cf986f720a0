import { expect, test } from "vitest";
import { plan, task } from "@/test/plans";
import { dueDate, lane, planProgress } from "./plan";

test.each([
  [task({ state: "queued" }), true, "backlog"],
  [task({ state: "queued" }), false, "todo"],
  [task({ state: "queued", awaitingApproval: true }), false, "doing"],
  [task({ state: "blocked" }), false, "backlog"],
  [task({ state: "ready", awaitingApproval: true }), false, "done"],
])("lane %#", (item, draft, expected) => {
  expect(lane(item, draft)).toBe(expected);
});

test("due dates count calendar days from the approval", () => {
  expect(dueDate(null, 3)).toBe("Day 3");
  expect(dueDate("2025-02-27", 3)).toBe(
    new Date(2025, 2, 1).toLocaleDateString(undefined, { month: "short", day: "numeric" }),
  );
});

test("the active task is one that does not wait for approval, when there is one", () => {
  const waiting = task({ id: "waiting", state: "running", awaitingApproval: true });
  const working = task({ id: "working", state: "running" });
  const done = task({ state: "ready" });
  expect(planProgress(plan({ tasks: [waiting, working, done] }))).toMatchObject({
    active: working,
    percent: 33,
  });
  expect(planProgress(plan({ tasks: [waiting] })).active).toBe(waiting);
  expect(planProgress(plan({ state: "finished" }))).toMatchObject({ percent: 0, hasWorkAhead: false });
});
