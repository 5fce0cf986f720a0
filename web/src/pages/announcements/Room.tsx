import { Disclosure } from "@/components/Disclosure";
import { nameOf } from "@/components/plan/plan";
import { Shimmer } from "@/components/Shimmer";
import { WorkforceAvatar } from "@/components/WorkforceAvatar";
import { planPath } from "@/lib/paths";
import type { AnnouncementView, CoordinationState, RoundPhase } from "@/lib/bridge/announcements";
import { ChatMarkdown } from "@tavix/chat-ui";
import { Button, buttonVariants, cn } from "@tavix/ui-web";
import { ArrowRight, Check } from "lucide-react";
import { useState } from "react";
import { Link, useLocation } from "react-router";
import { activeAgent, AGENDA, canCoordinate, notesOf } from "./meeting";
import { RoundtableScene } from "./RoundtableScene";

type RoomProps = {
  announcement: AnnouncementView;
  acting: boolean;
  onCoordinate: () => void;
};

/** The roundtable of one announcement: who is speaking, and what was said in each round. */
export function Room({ announcement, acting, onCoordinate }: RoomProps) {
  const { search } = useLocation();
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [chosenRound, setChosenRound] = useState<RoundPhase | null>(null);

  const plan = announcement.coordination;
  const agents = announcement.recipients.map(({ recipient }) => recipient);
  const phase = plan?.phase ?? "discovery";
  const round = chosenRound ?? (phase === "decision" ? "validation" : phase);
  const activeId = activeAgent(announcement);
  const gathered = !plan || plan.state === "coordinating";
  const notes = notesOf(announcement, round).filter(({ botId }) => !selectedId || botId === selectedId);

  return (
    <>
      <div className="flex flex-wrap items-center gap-2">
        <h1 className="mr-auto text-2xl font-semibold tracking-tight">Roundtable</h1>
        {canCoordinate(announcement) && (
          <Button disabled={acting} onClick={onCoordinate}>
            {plan ? "Resume roundtable" : "Start roundtable"}
          </Button>
        )}
        {plan && (plan.report || plan.tasks.length > 0) && (
          <Link to={planPath(announcement.id) + search} className={buttonVariants()}>
            {plan.state === "draft" ? "Review plan" : "Open plan"} <ArrowRight />
          </Link>
        )}
      </div>
      <OriginCard announcement={announcement} />
      <RoundTabs phase={phase} state={plan?.state} shown={round} onChoose={setChosenRound} />
      <div className="grid items-start gap-6 lg:grid-cols-2">
        <div className="flex min-w-0 flex-col gap-3 text-sm lg:sticky lg:top-20">
          <RoundtableScene
            participants={agents}
            activeId={activeId}
            gathered={gathered}
            ended={!gathered}
            selectedId={selectedId}
            onSelect={(botId) => setSelectedId(botId === selectedId ? null : botId)}
          />
          <div role="status" className="wrap-anywhere">
            {activeId && <Shimmer label={`${nameOf(agents, activeId)} is reviewing…`} />}
            {plan?.error && <p className="text-destructive">{plan.error}</p>}
          </div>
          {!plan?.review && (
            <Disclosure summary="Brief">
              <p className="wrap-anywhere whitespace-pre-wrap">{announcement.prompt}</p>
            </Disclosure>
          )}
        </div>
        <section aria-label="Round notes" className="flex min-w-0 flex-col gap-3 text-sm">
          <div className="flex h-7 items-center justify-between">
            <h2 className="text-base font-semibold">
              {AGENDA.find((entry) => entry.phase === round)?.title}
            </h2>
            {selectedId && (
              <Button variant="outline" size="sm" onClick={() => setSelectedId(null)}>
                Everyone
              </Button>
            )}
          </div>
          {notes.length === 0 && <p className="text-muted-foreground">No notes yet.</p>}
          {notes.map(({ botId, content, error }, index) => (
            <article
              key={`${round}/${index}`}
              className="flex flex-col gap-2 rounded-xl border border-border bg-card p-4"
            >
              <h3 className="flex items-center gap-2 font-medium">
                <WorkforceAvatar
                  name={nameOf(agents, botId)}
                  working={botId === activeId}
                  className="size-7"
                />
                {nameOf(agents, botId)}
              </h3>
              {content && <ChatMarkdown text={content} draft />}
              {error && <p className="wrap-anywhere text-destructive">{error}</p>}
            </article>
          ))}
        </section>
      </div>
    </>
  );
}

/** Names the plan that a review or a follow-up meeting came from. */
function OriginCard({ announcement }: { announcement: AnnouncementView }) {
  const { search } = useLocation();
  const review = announcement.coordination?.review;
  const planId = review?.planId ?? announcement.sourcePlanId;
  if (!planId) return null;
  return (
    <div className="flex flex-col gap-2 rounded-xl border border-border bg-card p-4 text-sm">
      <Link to={planPath(planId) + search} className="w-fit text-link hover:underline">
        Original plan
      </Link>
      {review?.reason && <p className="wrap-anywhere">{review.reason}</p>}
      {review?.report && <ChatMarkdown text={review.report} draft />}
    </div>
  );
}

type RoundTabsProps = {
  phase: RoundPhase;
  /** Of the coordination, when there is one. */
  state?: CoordinationState;
  shown: RoundPhase;
  onChoose: (round: RoundPhase) => void;
};

// A meeting that has come to a plan is over: its last round is done, not under way.
const CONCLUDED: CoordinationState[] = ["draft", "running", "finished"];

function RoundTabs({ phase, state, shown, onChoose }: RoundTabsProps) {
  const reached = AGENDA.findIndex((entry) => entry.phase === phase);
  const underWay = !state || state === "coordinating";
  const done = (index: number) =>
    index < reached || (index === reached && !!state && CONCLUDED.includes(state));
  return (
    <ol aria-label="Rounds" className="grid gap-1 rounded-xl border border-border bg-card p-1 sm:grid-cols-5">
      {AGENDA.map((entry, index) => (
        <li key={entry.phase}>
          <Button
            variant={entry.phase === shown ? "secondary" : "ghost"}
            size="lg"
            className="w-full"
            aria-current={index === reached ? "step" : undefined}
            aria-pressed={entry.phase === shown}
            disabled={index > reached || entry.phase === "decision"}
            onClick={() => onChoose(entry.phase)}
          >
            {done(index) ? (
              <Check className="text-success" />
            ) : (
              <span
                className={cn(
                  "size-2 rounded-full",
                  index === reached && underWay ? "bg-status-working" : "bg-accent",
                )}
              />
            )}
            {entry.title}
          </Button>
        </li>
      ))}
    </ol>
  );
}
