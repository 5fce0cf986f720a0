import { Disclosure } from "@/components/Disclosure";
import { dueDate, nameOf, type PlanProgress } from "@/components/plan/plan";
import type { Recipient, CoordinationView } from "@/lib/bridge/announcements";
import { ChatMarkdown } from "@tavix/chat-ui";
import { Progress } from "@tavix/ui-web";

type PlanSummaryProps = {
  agents: Recipient[];
  plan: CoordinationView;
  progress: PlanProgress;
};

export function PlanSummary({ agents, plan, progress }: PlanSummaryProps) {
  const { done, percent, draft, next } = progress;
  return (
    <div className="flex h-80 min-w-0 flex-col rounded-xl border border-border bg-card text-sm">
      <div className="flex flex-col gap-2 border-b border-border p-4">
        <p className="flex justify-between">
          <span className="font-medium">
            {done} of {plan.tasks.length} tasks completed
          </span>
          <span className="text-muted-foreground tabular-nums">{percent}%</span>
        </p>
        <Progress aria-label="Task progress" value={percent} />
      </div>
      <div
        tabIndex={0}
        className="scroll-fade flex min-h-0 -outline-offset-2 flex-col gap-3 overflow-y-auto p-4 wrap-anywhere"
      >
        <h2 className="font-semibold">{plan.goals.length > 0 ? "OKRs & KPIs" : "Plan summary"}</h2>
        {plan.goals.map((goal, index) => (
          <Disclosure
            key={goal.id}
            defaultOpen={index === 0}
            summary={<span className="font-medium text-foreground">{goal.objective}</span>}
          >
            <div className="flex flex-col gap-1 pl-4.5">
              <p>{goal.keyResult}</p>
              <p>
                {goal.kpi} · <strong className="font-semibold">{goal.target}</strong> · {goal.deadline}
              </p>
              <p className="text-xs text-muted-foreground">
                {goal.source} · {goal.cadence} · {nameOf(agents, goal.ownerId)}
              </p>
            </div>
          </Disclosure>
        ))}
        {!draft && plan.report && (
          <Disclosure summary="Roundtable decision">
            <ChatMarkdown text={plan.report} draft />
          </Disclosure>
        )}
        {next && (
          <p className="text-xs text-muted-foreground">
            {draft
              ? "Approval starts day 1. Later tasks run automatically each day while tavix is open."
              : `Next automatic run · ${dueDate(plan.approvedOn, next.day)}`}
          </p>
        )}
        {plan.goals.length === 0 && (
          <p className="text-muted-foreground">This plan has no recorded OKRs or KPIs.</p>
        )}
      </div>
    </div>
  );
}
