import type { Recipient, CoordinationView, PlanTaskView } from "@/lib/bridge/announcements";

export const LANES = ["backlog", "todo", "doing", "done"] as const;
export type Lane = (typeof LANES)[number];

export function lane(task: PlanTaskView, draft: boolean): Lane {
  if (task.state === "ready") return "done";
  if (task.state === "running" || task.awaitingApproval) return "doing";
  return task.state === "queued" && !draft ? "todo" : "backlog";
}

/** The calendar day of a plan's `day`, where day 1 is the day of approval. */
export function dueDate(approvedOn: string | null | undefined, day: number): string {
  if (!approvedOn) return `Day ${day}`;
  // Noon keeps the date clear of daylight-saving changes.
  const date = new Date(`${approvedOn}T12:00:00`);
  date.setDate(date.getDate() + day - 1);
  return date.toLocaleDateString(undefined, { month: "short", day: "numeric" });
}

export function countDone(tasks: PlanTaskView[]): number {
  return tasks.filter((task) => task.state === "ready").length;
}

export function nameOf(agents: Recipient[], id: string): string {
  return agents.find((agent) => agent.id === id)?.name ?? id;
}

export function taskTitle(plan: CoordinationView, id: string): string {
  return plan.tasks.find((task) => task.id === id)?.title ?? id;
}

export function planProgress({ state, tasks }: CoordinationView) {
  const draft = state === "draft";
  const done = countDone(tasks);
  const running = tasks.filter((task) => task.state === "running");
  const active = running.find((task) => !task.awaitingApproval) ?? running.at(0);
  const queued = tasks.some((task) => task.state === "queued");
  const next = tasks.find((task) => task.state === "backlog");
  return {
    draft,
    done,
    percent: tasks.length ? Math.round((done / tasks.length) * 100) : 0,
    running,
    active,
    waiting: tasks.filter((task) => task.awaitingApproval),
    next,
    /** Work is queued, but no run is under way to take it. */
    stalled: state === "finished" && queued,
    hasWorkAhead: draft || queued || active !== undefined || next !== undefined,
  };
}

export type PlanProgress = ReturnType<typeof planProgress>;
