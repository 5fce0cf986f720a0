import { Disclosure } from "@/components/Disclosure";
import { Shimmer } from "@/components/Shimmer";
import { WorkforceAvatar } from "@/components/WorkforceAvatar";
import { planPath, threadPath } from "@/lib/paths";
import type { CoordinationView, PlanTaskView } from "@/lib/bridge/announcements";
import { ChatMarkdown } from "@tavix/chat-ui";
import { cn } from "@tavix/ui-web";
import { ArrowUpRight, CalendarDays, GitBranch, ShieldAlert } from "lucide-react";
import { Link, useLocation } from "react-router";
import { dueDate, taskTitle } from "./plan";

export type KanbanItem = {
  task: PlanTaskView;
  plan: CoordinationView;
  announcementId: string;
  owner: string;
  /** Where the task comes from, on a board that mixes plans. */
  source?: string;
};

export function OpenMissionLink({ task, announcementId }: { task: PlanTaskView; announcementId: string }) {
  if (!task.threadId) return null;
  return (
    <Link
      to={threadPath(task.ownerId, task.threadId)}
      state={{ fromAnnouncement: announcementId }}
      className="flex w-fit items-center gap-1 text-xs text-link hover:underline"
    >
      Open mission <ArrowUpRight className="size-3.5" />
    </Link>
  );
}

export function TaskCard({ task, plan, announcementId, owner, source }: KanbanItem) {
  const planLink = planPath(announcementId) + useLocation().search;
  const goal = plan.goals.find(({ id }) => id === task.goalId);
  const troubled = ["blocked", "unconfirmed", "failed"].includes(task.state);

  return (
    <article
      className={cn(
        "flex flex-col gap-2.5 rounded-lg border bg-popover p-3 text-xs wrap-anywhere",
        task.awaitingApproval ? "border-warning" : troubled ? "border-destructive/50" : "border-border",
      )}
    >
      <div className="flex items-center justify-between gap-2 text-muted-foreground">
        {source ? (
          <Link to={planLink} title={source} className="truncate hover:text-foreground hover:underline">
            {source}
          </Link>
        ) : (
          <span className="truncate font-mono">{task.id}</span>
        )}
        {task.goalId && (
          <span className="flex shrink-0 items-center gap-1">
            <CalendarDays className="size-3.5" /> {dueDate(plan.approvedOn, task.day)}
          </span>
        )}
      </div>
      <h4 className="text-sm leading-snug font-medium">{task.title}</h4>
      <div className="flex items-center gap-2 text-muted-foreground">
        <WorkforceAvatar name={owner} working={task.state === "running"} className="size-7" />
        <span className="truncate">{owner}</span>
      </div>
      {task.awaitingApproval ? (
        <p className="flex items-center gap-1.5 text-warning">
          <ShieldAlert className="size-3.5 shrink-0" />
          {source ? (
            <Link to={planLink} className="underline underline-offset-2">
              Review decision
            </Link>
          ) : (
            "Awaiting approval"
          )}
        </p>
      ) : (
        task.state === "running" && (
          <p>
            <Shimmer label="Mission running…" />
          </p>
        )
      )}
      {troubled && (
        <p className="text-destructive">
          <strong className="font-semibold capitalize">{task.state}</strong> {task.error}
        </p>
      )}
      {task.dependsOn.length > 0 && (
        <p className="flex gap-1.5 text-muted-foreground">
          <GitBranch className="mt-px size-3.5 shrink-0" />
          After {task.dependsOn.map((id) => taskTitle(plan, id)).join(", ")}
        </p>
      )}
      <Disclosure summary={task.output ? "View deliverable" : "Task details"}>
        {task.output && (
          <div tabIndex={0} className="max-h-96 overflow-y-auto">
            <ChatMarkdown text={task.output} draft />
          </div>
        )}
        {goal && (
          <p>
            {goal.objective} · {goal.target}
          </p>
        )}
        <div className="text-muted-foreground">
          <ChatMarkdown text={task.instructions} draft />
        </div>
      </Disclosure>
      <OpenMissionLink task={task} announcementId={announcementId} />
    </article>
  );
}
