/** Small plan records for tests. */
import type { Coordination, PlanTask } from "@/lib/bridge/announcements";

export function task(fields: Partial<PlanTask> = {}): PlanTask {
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

export function plan(fields: Partial<Coordination> = {}): Coordination {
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
