import type { KanbanItem } from "@/components/plan/TaskCard";
import { stamp } from "@/lib/relative-time";
import type {
  CoordinationView,
  Goal,
  WorkspaceMeeting,
  PlanTaskView,
  TeamWorkspaceView,
  WorkspaceView,
} from "@/lib/bridge/announcements";

export const VIEWS: { view: WorkspaceView; title: string }[] = [
  { view: "roundtables", title: "Roundtables" },
  { view: "kanban", title: "Kanban" },
  { view: "metrics", title: "OKRs & KPIs" },
];

/** The page's state, which lives in the address so that links can carry it. */
export type Filters = {
  view: WorkspaceView;
  team: string | null;
  round: string | null;
  agent: string | null;
};
export type PlannedMeeting = WorkspaceMeeting & { coordination: CoordinationView };
export type MeasuredGoal = { meeting: PlannedMeeting; goal: Goal; tasks: PlanTaskView[] };

export function readFilters(query: URLSearchParams): Filters {
  return {
    view: VIEWS.find(({ view }) => view === query.get("view"))?.view ?? "roundtables",
    team: query.get("team") || null,
    round: query.get("round") || null,
    agent: query.get("agent") || null,
  };
}

/** The query after a choice, without the narrower filters that the choice makes meaningless. */
export function withFilter(query: URLSearchParams, key: keyof Filters, value: string): URLSearchParams {
  const next = new URLSearchParams(query);
  if (key === "team" || key === "view") next.delete("round");
  next.delete("agent");
  if (value) next.set(key, value);
  else next.delete(key);
  return next;
}

export function refreshDelay({ meetings }: TeamWorkspaceView): number {
  const moving = meetings.some(
    ({ active, state, monitors }) =>
      active || state === "coordinating" || monitors.some((monitor) => monitor.state === "checking"),
  );
  return moving ? 3000 : 30_000;
}

export function meetingLabel({ createdAt, excerpt }: WorkspaceMeeting): string {
  return `${stamp(createdAt)} · ${excerpt}`;
}

export function meetingStatus({ state, phase, plan, active }: WorkspaceMeeting): string {
  switch (state) {
    case "interrupted":
      return phase ? `Interrupted · ${phase}` : state;
    case "coordinating":
      return phase ?? "in progress";
    case "draft":
      return "Plan ready for review";
    case "finished":
      if (!plan) return "Review complete";
      return active ? "Scheduled" : "Plan available";
    case "running":
      return "Executing";
    default:
      return state;
  }
}

export function memberOf({ members }: WorkspaceMeeting, botId: string) {
  return members.find(({ id }) => id === botId);
}

function belongsTo(team: string | null, meeting: WorkspaceMeeting, botId: string): boolean {
  return !team || memberOf(meeting, botId)?.teamId === team;
}

/** Team names by id: the installed teams, then those that only meetings remember. */
export function teamsOf(workspace: TeamWorkspaceView | null): Map<string, string> {
  const teams = new Map(workspace?.teams.map(({ id, name }) => [id, name]));
  for (const { teamId, teamName } of workspace?.meetings.flatMap(({ members }) => members) ?? []) {
    if (teamId && !teams.has(teamId)) teams.set(teamId, teamName);
  }
  return teams;
}

export function meetingsOf({ meetings }: TeamWorkspaceView, team: string | null): WorkspaceMeeting[] {
  return meetings.filter(({ members }) => !team || members.some(({ teamId }) => teamId === team));
}

export function plansOf(meetings: WorkspaceMeeting[], round: string | null = null): PlannedMeeting[] {
  return meetings.filter(
    (meeting): meeting is PlannedMeeting => Boolean(meeting.coordination) && (!round || meeting.id === round),
  );
}

export function cardsOf(plans: PlannedMeeting[], team: string | null): KanbanItem[] {
  return plans.flatMap((meeting) => {
    const { id, excerpt, coordination: plan } = meeting;
    const created = stamp(meeting.createdAt);
    return plan.tasks
      .filter(({ ownerId }) => belongsTo(team, meeting, ownerId))
      .map((task) => {
        const owner = memberOf(meeting, task.ownerId);
        const source = [!team && owner?.teamName, excerpt, created].filter(Boolean).join(" · ");
        return { task, plan, announcementId: id, owner: owner?.name ?? task.ownerId, source };
      });
  });
}

export function goalsOf(plans: PlannedMeeting[], team: string | null): MeasuredGoal[] {
  return plans
    .flatMap((meeting) =>
      meeting.coordination.goals.map((goal) => ({
        meeting,
        goal,
        tasks: meeting.coordination.tasks.filter(({ goalId }) => goalId === goal.id),
      })),
    )
    .filter(({ meeting, goal, tasks }) =>
      [goal, ...tasks].some(({ ownerId }) => belongsTo(team, meeting, ownerId)),
    );
}

/** Newest first. */
export function measurementsOf({ meeting, goal }: MeasuredGoal) {
  return meeting.measurements.filter(({ goalId }) => goalId === goal.id);
}
