import { nameOf, type PlanProgress } from "@/components/plan/plan";
import { OpenMissionLink } from "@/components/plan/TaskCard";
import type { Recipient, CoordinationView, PlanTaskView } from "@/lib/bridge/announcements";
import { Button } from "@tavix/ui-web";
import { ShieldAlert } from "lucide-react";
import { Link } from "react-router";

export type Decide = (decisionId: string, approved: boolean) => void;

/** What keeps the plan from running. */
export function PlanNotices({ plan, progress }: { plan: CoordinationView; progress: PlanProgress }) {
  const settings = (
    <Link to="/settings" className="text-link hover:underline">
      Settings
    </Link>
  );
  return (
    <>
      {progress.stalled && !plan.error && (
        <p role="status" className="text-sm text-muted-foreground">
          Waiting for the automatic run…
        </p>
      )}
      {progress.draft && plan.scheduledAccessNeeded && (
        <p className="text-sm text-warning">
          Daily tasks and metric checks require scheduled access for the assigned agents. {settings}
        </p>
      )}
      {plan.error && (
        <p role="alert" className="text-sm wrap-anywhere text-destructive">
          {plan.error} {progress.stalled && settings}
        </p>
      )}
    </>
  );
}

type WaitingTaskProps = {
  task: PlanTaskView;
  announcementId: string;
  agents: Recipient[];
  acting: boolean;
  onDecide: Decide;
};

/** A task that cannot go on without the person's answer. */
export function WaitingTask({ task, announcementId, agents, acting, onDecide }: WaitingTaskProps) {
  const decision = task.businessDecision;
  return (
    <div className="flex flex-col gap-2 rounded-xl border border-warning/60 bg-warning/5 p-4 text-sm wrap-anywhere">
      <p className="flex items-center gap-2 text-warning">
        <ShieldAlert className="size-4 shrink-0" /> {nameOf(agents, task.ownerId)} · {task.title}
      </p>
      {decision && (
        <>
          <p className="text-base font-semibold">{decision.question}</p>
          <p className="text-xs text-muted-foreground">Director · {nameOf(agents, decision.director)}</p>
          <p className="whitespace-pre-wrap">{decision.recommendation}</p>
          <p className="whitespace-pre-wrap text-muted-foreground">{decision.impact}</p>
        </>
      )}
      <div className="mt-1 flex flex-wrap items-center gap-3">
        {decision && (
          <div className="flex gap-2">
            <Button disabled={acting} onClick={() => onDecide(decision.id, true)}>
              Approve proposal
            </Button>
            <Button variant="outline" disabled={acting} onClick={() => onDecide(decision.id, false)}>
              Reject
            </Button>
          </div>
        )}
        <OpenMissionLink task={task} announcementId={announcementId} />
      </div>
    </div>
  );
}
