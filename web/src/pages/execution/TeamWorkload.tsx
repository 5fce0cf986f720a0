import type { WorkloadEntry } from "@/lib/bridge/announcements";
import { planPath } from "@/lib/paths";
import { cn } from "@tavix/ui-web";
import { Link, useLocation } from "react-router";

const STATES: Record<WorkloadEntry["state"], { label: string; dot: string }> = {
  working: { label: "Working", dot: "bg-success" },
  ready: { label: "Ready", dot: "bg-warning" },
  waiting: { label: "Waiting", dot: "bg-warning" },
  // Nothing to do is not a fault: the neutral colour of an idle agent elsewhere.
  idle: { label: "Idle", dot: "bg-muted-foreground" },
};

export function TeamWorkload({ rows }: { rows: WorkloadEntry[] }) {
  const { search } = useLocation();
  if (rows.length === 0) return null;
  return (
    <ul aria-label="Team workload" className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4">
      {rows.map(({ id, name, state, next }) => (
        <li key={id} className="min-w-0 rounded-xl border border-border bg-card px-3.5 py-2.5 text-xs">
          <div className="flex items-center gap-2">
            <span className={cn("size-2 shrink-0 rounded-full", STATES[state].dot)} />
            <span className="truncate text-sm font-medium">{name}</span>
            <span className="ml-auto text-muted-foreground">{STATES[state].label}</span>
          </div>
          {next && (
            <Link
              to={planPath(next.planId) + search}
              title={next.title}
              className="mt-1 ml-4 block truncate text-muted-foreground hover:text-foreground hover:underline"
            >
              {next.title}
            </Link>
          )}
        </li>
      ))}
    </ul>
  );
}
