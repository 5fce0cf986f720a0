import { EmptyState } from "@/components/PanelPage";
import { Kanban } from "@/components/plan/Kanban";
import { countDone } from "@/components/plan/plan";
import type { WorkspaceMeeting, TeamWorkspaceView } from "@/lib/bridge/announcements";
import { planPath, reuseBriefPath } from "@/lib/paths";
import { NativeSelect, NativeSelectOption } from "@tavix/ui-web";
import { Target } from "lucide-react";
import type { ReactNode } from "react";
import { Link, useLocation } from "react-router";
import { Metric } from "./Metric";
import { TeamWorkload } from "./TeamWorkload";
import {
  cardsOf,
  type Filters,
  goalsOf,
  measurementsOf,
  meetingLabel,
  meetingsOf,
  plansOf,
} from "./workspace";

type ViewProps = {
  workspace: TeamWorkspaceView;
  filters: Filters;
  onChoose: (key: keyof Filters, value: string) => void;
};

export function KanbanView(props: ViewProps) {
  const { workspace, filters, onChoose } = props;
  const { team, round, agent } = filters;
  const cards = cardsOf(plansOf(meetingsOf(workspace, team), round), team);
  const owners = new Map(cards.map(({ task, owner }) => [task.ownerId, owner]));
  const visible = cards.filter(({ task }) => !agent || task.ownerId === agent);
  const done = countDone(visible.map(({ task }) => task));

  return (
    <>
      <FilterRow tally={`${done} of ${visible.length} tasks done`} {...props}>
        <NativeSelect
          aria-label="Filter by agent"
          className="w-48"
          value={agent ?? ""}
          onChange={(event) => onChoose("agent", event.target.value)}
        >
          <NativeSelectOption value="">All agents</NativeSelectOption>
          {[...owners].map(([id, name]) => (
            <NativeSelectOption key={id} value={id}>
              {name}
            </NativeSelectOption>
          ))}
        </NativeSelect>
      </FilterRow>
      <TeamWorkload rows={workspace.workload.filter(({ id }) => !agent || id === agent)} />
      {visible.length === 0 && (
        <p className="text-sm text-muted-foreground">No tasks from approved plans yet.</p>
      )}
      <Kanban items={visible} />
    </>
  );
}

export function MetricsView({ onMeasured, ...props }: ViewProps & { onMeasured: () => void }) {
  const { team, round } = props.filters;
  const plans = plansOf(meetingsOf(props.workspace, team), round);
  const unmeasurable = plans.filter(({ coordination }) => coordination.goals.length === 0);
  const goals = goalsOf(plans, team);
  const measured = goals.filter((goal) => measurementsOf(goal).length > 0).length;

  return (
    <>
      <FilterRow tally={`${measured} of ${goals.length} KPIs measured`} {...props} />
      {goals.length === 0 && unmeasurable.length === 0 && (
        <EmptyState icon={Target}>
          {plans.length === 0 ? "No goals from approved plans yet." : "No goals assigned to this team."}
        </EmptyState>
      )}
      {unmeasurable.map((meeting) => (
        <PlanWithoutGoals key={meeting.id} meeting={meeting} />
      ))}
      <div className="grid items-start gap-4 lg:grid-cols-2 xl:grid-cols-3">
        {goals.map((item) => (
          <Metric key={`${item.meeting.id}/${item.goal.id}`} item={item} onMeasured={onMeasured} />
        ))}
      </div>
    </>
  );
}

function FilterRow({
  workspace,
  filters,
  onChoose,
  tally,
  children,
}: ViewProps & { tally: string; children?: ReactNode }) {
  return (
    <div className="flex flex-wrap items-center gap-2">
      <NativeSelect
        aria-label="Filter by roundtable"
        className="w-80"
        value={filters.round ?? ""}
        onChange={(event) => onChoose("round", event.target.value)}
      >
        <NativeSelectOption value="">All approved plans</NativeSelectOption>
        {plansOf(meetingsOf(workspace, filters.team)).map((meeting) => (
          <NativeSelectOption key={meeting.id} value={meeting.id}>
            {meetingLabel(meeting)}
          </NativeSelectOption>
        ))}
      </NativeSelect>
      {children}
      <p className="ml-auto text-sm text-muted-foreground tabular-nums">{tally}</p>
    </div>
  );
}

function PlanWithoutGoals({ meeting }: { meeting: WorkspaceMeeting }) {
  const { search } = useLocation();
  return (
    <div className="flex flex-col items-start gap-1 rounded-xl border border-dashed border-border p-4 text-sm">
      <Link to={planPath(meeting.id) + search} className="font-medium wrap-anywhere hover:underline">
        {meeting.excerpt}
      </Link>
      <p className="text-muted-foreground">
        This plan has no structured KPIs. A new roundtable can define metrics and sources.{" "}
        <Link to={reuseBriefPath(meeting.id)} className="text-link hover:underline">
          Reuse brief
        </Link>
      </p>
    </div>
  );
}
