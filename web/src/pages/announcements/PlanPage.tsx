import { ApprovalNotifications } from "@/components/permissions/ApprovalNotifications";
import { PlanChannel } from "@/components/channels/PlanChannel";
import { planProgress } from "@/components/plan/plan";
import { reuseBriefPath } from "@/lib/paths";
import type { AnnouncementView, CoordinationView } from "@/lib/bridge/announcements";
import { ChatMarkdown } from "@tavix/chat-ui";
import { Button, buttonVariants } from "@tavix/ui-web";
import { MessagesSquare, Play } from "lucide-react";
import { useState } from "react";
import { Link } from "react-router";
import { type Decide, PlanNotices, WaitingTask } from "./PlanNotices";
import { PlanWork } from "./PlanWork";

type PlanPageProps = {
  announcement: AnnouncementView;
  acting: boolean;
  onApprove: () => void;
  onDecide: Decide;
};

export function PlanPage(props: PlanPageProps) {
  const plan = props.announcement.coordination;
  if (plan) return <PlanView plan={plan} {...props} />;
  return (
    <p role="status" className="mt-24 text-center text-sm text-muted-foreground">
      The plan is being prepared at the roundtable.
    </p>
  );
}

function PlanView({
  announcement,
  plan,
  acting,
  onApprove,
  onDecide,
}: PlanPageProps & { plan: CoordinationView }) {
  const [channelOpen, setChannelOpen] = useState(false);
  const progress = planProgress(plan);
  const agents = announcement.recipients.map(({ recipient }) => recipient);
  const subtitle = plan.goals[0]?.objective ?? announcement.prompt;

  return (
    <>
      <div className="flex items-center gap-2">
        <div className="mr-auto min-w-0">
          <h1 className="text-2xl font-semibold tracking-tight">Execution plan</h1>
          <p title={subtitle} className="mt-1 truncate text-sm text-muted-foreground">
            {subtitle}
          </p>
        </div>
        {!progress.hasWorkAhead && (
          <Link to={reuseBriefPath(announcement.id)} className={buttonVariants({ variant: "outline" })}>
            Reuse brief
          </Link>
        )}
        {progress.draft && (
          <Button disabled={acting} onClick={onApprove}>
            <Play /> Approve and run
          </Button>
        )}
        {plan.approvedOn && (
          <Button variant="outline" aria-expanded={channelOpen} onClick={() => setChannelOpen(!channelOpen)}>
            <MessagesSquare /> Team channel
          </Button>
        )}
      </div>
      {plan.approvedOn && channelOpen && (
        <PlanChannel key={announcement.id} announcement={announcement} plan={plan} />
      )}
      {progress.hasWorkAhead && <ApprovalNotifications />}
      <PlanNotices plan={plan} progress={progress} />
      {progress.waiting.map((task) => (
        <WaitingTask
          key={task.id}
          task={task}
          announcementId={announcement.id}
          agents={agents}
          acting={acting}
          onDecide={onDecide}
        />
      ))}
      {plan.report && (progress.draft || plan.tasks.length === 0) && (
        <article className="rounded-xl border border-border bg-card p-5 text-sm">
          <ChatMarkdown text={plan.report} draft />
        </article>
      )}
      <PlanWork announcementId={announcement.id} agents={agents} plan={plan} progress={progress} />
    </>
  );
}
