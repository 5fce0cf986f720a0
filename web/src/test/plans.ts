/** Small plan records for tests. */
import type { CoordinationView, PlanTaskView } from "@/lib/bridge/announcements";

export function task(fields: Partial<PlanTaskView> = {}): PlanTaskView {
  return {
    id: "t1",
    title: "Write the post",
    instructions: "",
    ownerId: "ann",
    textOnly: false,
    dependsOn: [],
    day: 1,
    goalId: "",
    state: "queued",
    output: null,
    error: null,
    threadId: null,
    awaitingApproval: false,
    businessDecision: null,
    ...fields,
  };
}

export function plan(fields: Partial<CoordinationView> = {}): CoordinationView {
  return {
    state: "running",
    error: null,
    phase: null,
    activeAgentId: null,
    report: null,
    review: null,
    scheduledAccessNeeded: false,
    approvedOn: null,
    goals: [],
    rounds: [],
    tasks: [],
    ...fields,
  };
}
