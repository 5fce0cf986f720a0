import { EmptyState } from "@/components/PanelPage";
import { Disclosure } from "@/components/Disclosure";
import type { WorkspaceMeeting, ReviewSummaryRow, TeamWorkspaceView } from "@/lib/bridge/announcements";
import { announcementPath, planPath } from "@/lib/paths";
import { buttonVariants, cn } from "@tavix/ui-web";
import { ArrowRight, Users } from "lucide-react";
import { Link, useLocation } from "react-router";
import { stamp } from "@/lib/relative-time";
import { meetingsOf, meetingStatus } from "./workspace";

const STATUS_COLORS: Partial<Record<WorkspaceMeeting["state"], string>> = {
  interrupted: "text-warning",
  failed: "text-destructive",
};

export function RoundtableHistory({
  workspace,
  team,
}: {
  workspace: TeamWorkspaceView;
  team: string | null;
}) {
  const meetings = meetingsOf(workspace, team);
  const reviews = workspace.reviews.filter(({ teamId }) => !team || teamId === team);
  return (
    <section aria-label="Roundtable history" className="flex flex-col gap-3">
      {meetings.length === 0 && <EmptyState icon={Users}>No roundtables yet.</EmptyState>}
      {meetings.map((meeting) => (
        <MeetingCard
          key={meeting.id}
          meeting={meeting}
          reviews={reviews.filter(({ planId }) => planId === meeting.id)}
        />
      ))}
    </section>
  );
}

function planAction({ pending, state }: WorkspaceMeeting): string {
  if (pending > 0) return "Review decisions";
  return state === "draft" ? "Review plan" : "Open plan";
}

function MeetingCard({ meeting, reviews }: { meeting: WorkspaceMeeting; reviews: ReviewSummaryRow[] }) {
  const { search } = useLocation();
  const { id, members, pending, state } = meeting;
  const room = announcementPath(id) + search;
  const teams = [...new Set(members.map(({ teamName }) => teamName))].join(" + ");
  const needsAnswer = pending > 0 || state === "draft";

  return (
    <article className="flex flex-wrap items-start gap-x-6 gap-y-3 rounded-xl border border-border bg-card p-4">
      <div className="flex min-w-0 flex-1 basis-80 flex-col gap-1.5 text-xs wrap-anywhere text-muted-foreground">
        <p>
          {teams && (
            <>
              <strong className="font-semibold text-foreground">{teams}</strong> ·{" "}
            </>
          )}
          {stamp(meeting.createdAt)}
        </p>
        <Link
          to={room}
          className="line-clamp-2 w-fit text-[0.9375rem] font-medium text-foreground hover:underline"
        >
          {meeting.excerpt}
        </Link>
        <p>
          <span className={cn("capitalize", STATUS_COLORS[state])}>{meetingStatus(meeting)}</span> ·{" "}
          {members.length} {members.length === 1 ? "participant" : "participants"}
          {pending > 0 && <span className="text-warning"> · {pending} pending</span>}
        </p>
        {reviews.map(({ agent, day, meetingId, reason }, index) => (
          <Disclosure
            key={index}
            summary={`${agent} · ${day} · ${meetingId ? "Roundtable requested" : "Continue plan"}`}
          >
            <p className="pl-4.5 whitespace-pre-wrap">{reason}</p>
          </Disclosure>
        ))}
      </div>
      <div className="flex gap-2">
        <Link to={room} className={buttonVariants({ variant: "outline" })}>
          Open roundtable
        </Link>
        {meeting.plan && (
          <Link
            to={planPath(id) + search}
            className={buttonVariants({ variant: needsAnswer ? "default" : "outline" })}
          >
            {planAction(meeting)} <ArrowRight />
          </Link>
        )}
      </div>
    </article>
  );
}
