import { Disclosure } from "@/components/Disclosure";
import { Office } from "@/components/office/Office";
import { Kanban } from "@/components/plan/Kanban";
import { dueDate, nameOf, type PlanProgress } from "@/components/plan/plan";
import type { Recipient, CoordinationView } from "@/lib/bridge/announcements";
import { Button } from "@tavix/ui-web";
import { X } from "lucide-react";
import { useState } from "react";
import { PlanSummary } from "./PlanSummary";

type PlanWorkProps = {
  announcementId: string;
  agents: Recipient[];
  plan: CoordinationView;
  progress: PlanProgress;
};

/** The plan's office, summary and board, which share one owner filter. */
export function PlanWork({ announcementId, agents, plan, progress }: PlanWorkProps) {
  const [participants] = useState(() => new Set(agents.map(({ id }) => id)));
  const [ownerId, setOwnerId] = useState<string | null>(null);
  const [following, setFollowing] = useState(true);
  const { active, running } = progress;

  function showAll() {
    setOwnerId(null);
    setFollowing(false);
  }

  const occupants = agents.map(({ id, name }) => ({
    botId: id,
    name,
    working: running.some((task) => task.ownerId === id),
  }));
  const items = plan.tasks
    .filter((task) => !ownerId || task.ownerId === ownerId)
    .map((task) => ({ task, plan, announcementId, owner: nameOf(agents, task.ownerId) }));

  return (
    <>
      {plan.tasks.length > 0 && (
        <div className="grid gap-4 lg:grid-cols-2">
          <section
            aria-label="Plan office"
            className="relative isolate h-72 overflow-hidden rounded-xl border border-border sm:h-80"
          >
            <Office
              agents={occupants}
              selectedBotId={ownerId ?? (following && active ? active.ownerId : null)}
              returning={participants}
              onSelect={(botId) => (botId === ownerId ? showAll() : setOwnerId(botId))}
              onClearSelection={showAll}
            />
            {active && (!ownerId || ownerId === active.ownerId) && (
              <p className="pointer-events-none absolute inset-x-0 bottom-0 z-20 truncate border-t border-border bg-card/90 px-3 py-2 text-xs">
                <strong className="font-semibold">{nameOf(agents, active.ownerId)}</strong> · {active.title}
              </p>
            )}
          </section>
          <PlanSummary agents={agents} plan={plan} progress={progress} />
        </div>
      )}
      <div className="flex h-7 items-center gap-3">
        <h2 className="text-base font-semibold">Kanban</h2>
        {ownerId && (
          <Button variant="secondary" size="sm" className="rounded-full" title="Show all" onClick={showAll}>
            {nameOf(agents, ownerId)} <X />
          </Button>
        )}
        {!following && active && !ownerId && (
          <Button variant="ghost" size="sm" onClick={() => setFollowing(true)}>
            Follow active agent
          </Button>
        )}
      </div>
      {plan.goals.length > 0 && (
        <Disclosure summary="Daily roadmap" className="-mt-2 text-sm">
          <ol className="rounded-xl [&>*+*]:border-t [&>*+*]:border-border border border-border bg-card">
            {plan.tasks.map((task) => (
              <li key={task.id} className="flex gap-4 px-4 py-2">
                <span className="w-16 shrink-0 text-muted-foreground">
                  {dueDate(plan.approvedOn, task.day)}
                </span>
                <span className="min-w-0 flex-1 wrap-anywhere">{task.title}</span>
                <span className="text-muted-foreground">{nameOf(agents, task.ownerId)}</span>
              </li>
            ))}
          </ol>
        </Disclosure>
      )}
      <Kanban items={items} />
    </>
  );
}
