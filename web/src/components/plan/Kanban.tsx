import { Circle, CircleCheck, CircleDashed, CircleDot } from "lucide-react";
import type { ReactNode } from "react";
import { type Lane, LANES, lane } from "./plan";
import { type KanbanItem, TaskCard } from "./TaskCard";

const ICONS: Record<Lane, ReactNode> = {
  backlog: <CircleDashed className="size-4 text-muted-foreground" />,
  todo: <Circle className="size-4 text-muted-foreground" />,
  doing: <CircleDot className="size-4 text-status-working" />,
  done: <CircleCheck className="size-4 text-success" />,
};

const laneTitle = (name: Lane) => (name === "backlog" ? "Backlog" : name.toUpperCase());

export function Kanban({ items }: { items: KanbanItem[] }) {
  return (
    <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4">
      {LANES.map((name) => {
        const cards = items.filter(({ task, plan }) => lane(task, plan.state === "draft") === name);
        return (
          <section
            key={name}
            aria-label={laneTitle(name)}
            className="flex min-h-40 min-w-0 flex-col gap-2 rounded-xl border border-border bg-card p-2"
          >
            <h3 className="flex items-center gap-2 p-1.5 text-xs font-semibold tracking-wide">
              {ICONS[name]} {laneTitle(name)}
              <span className="ml-auto font-normal text-muted-foreground tabular-nums">{cards.length}</span>
            </h3>
            {cards.map((item) => (
              <TaskCard key={`${item.announcementId}/${item.task.id}`} {...item} />
            ))}
          </section>
        );
      })}
    </div>
  );
}
