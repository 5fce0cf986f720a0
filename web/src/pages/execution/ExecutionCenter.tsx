import { ErrorLine } from "@/components/ErrorLine";
import { RetryAlert } from "@/components/RetryAlert";
import { ToggleChip } from "@/components/ToggleChip";
import { announcements } from "@/lib/bridge/announcements";
import { newAnnouncementPath, teamQuery } from "@/lib/paths";
import { usePoll } from "@/lib/use-poll";
import { Button, buttonVariants, cn, Spinner } from "@tavix/ui-web";
import { ArrowUpRight, Plus } from "lucide-react";
import { useState } from "react";
import { Link, useSearchParams } from "react-router";
import { KanbanView, MetricsView } from "./PlanViews";
import { RoundtableHistory } from "./RoundtableHistory";
import { type Filters, readFilters, refreshDelay, teamsOf, VIEWS, withFilter } from "./workspace";

/** All coordination work across teams: past roundtables, one board of tasks, and the measured goals. */
export function ExecutionCenter() {
  const [query, setQuery] = useSearchParams();
  const filters = readFilters(query);
  const { view, team } = filters;
  const choose = (key: keyof Filters, value: string) => setQuery(withFilter(query, key, value));

  const scope = `${view}/${team ?? ""}`;
  const { data, failure, restart } = usePoll(
    async () => ({ scope, workspace: await announcements.workspace({ view, team }) }),
    { afterAnswer: ({ workspace }) => refreshDelay(workspace) },
    scope,
  );
  const lastWorkspace = data?.workspace ?? null;
  const workspace = data?.scope === scope ? data.workspace : null;
  const installedTeam = lastWorkspace?.teams.find(({ id }) => id === team)?.id;

  return (
    <>
      <div className="flex items-center justify-between gap-3">
        <h1 className="text-2xl font-semibold tracking-tight">Execution center</h1>
        <Link to={newAnnouncementPath + teamQuery(installedTeam)} className={buttonVariants()}>
          <Plus /> New roundtable
        </Link>
      </div>
      <nav aria-label="Teams" className="flex flex-wrap items-center gap-1.5">
        <ToggleChip label="All teams" pressed={!team} onClick={() => choose("team", "")} />
        {[...teamsOf(lastWorkspace)].map(([id, name]) => (
          <ToggleChip key={id} label={name} pressed={id === team} onClick={() => choose("team", id)} />
        ))}
        {installedTeam && <SecondBrainButton key={installedTeam} team={installedTeam} />}
      </nav>
      <nav aria-label="Workspace views" className="flex gap-6 border-b border-border">
        {VIEWS.map((entry) => (
          <button
            key={entry.view}
            type="button"
            aria-pressed={entry.view === view}
            onClick={() => choose("view", entry.view)}
            className={cn(
              "-mb-px border-b-2 pb-2.5 text-sm font-medium transition-colors hover:text-foreground",
              entry.view === view ? "border-primary" : "border-transparent text-muted-foreground",
            )}
          >
            {entry.title}
          </button>
        ))}
      </nav>
      {failure ? (
        <RetryAlert message="Could not refresh the workspace." onRetry={restart} />
      ) : (
        !workspace && <Spinner className="mx-auto mt-16 size-5" />
      )}
      {workspace && view === "roundtables" && <RoundtableHistory workspace={workspace} team={team} />}
      {workspace && view === "kanban" && (
        <KanbanView workspace={workspace} filters={filters} onChoose={choose} />
      )}
      {workspace && view === "metrics" && (
        <MetricsView workspace={workspace} filters={filters} onChoose={choose} onMeasured={restart} />
      )}
    </>
  );
}

function SecondBrainButton({ team }: { team: string }) {
  const [failed, setFailed] = useState(false);

  function open() {
    setFailed(false);
    announcements.openBrain({ team }).catch(() => setFailed(true));
  }

  return (
    <div className="ml-auto flex items-center gap-2">
      {failed && <ErrorLine error="Could not open team vault." />}
      <Button variant="ghost" size="sm" onClick={open}>
        Second Brain <ArrowUpRight />
      </Button>
    </div>
  );
}
