import type {
  Proposal as BusinessDecision,
  Goal,
  MeasurementView as Measurement,
  ReviewSummaryRow as TeamReview,
} from "./bindings";
import { invoke } from "./transport";

export type AnnouncementRecipient = { id: string; name: string };
export type Delivery = "queued" | "sending" | "delivered" | "notSent" | "unconfirmed";
export type Contribution =
  { state: "waiting" } | { state: "ready"; text: string } | { state: "failed"; error: string };
export type AnnouncementOutcome = {
  recipient: AnnouncementRecipient;
  delivery: Delivery;
  contribution: Contribution;
};

export type CoordinationState = "coordinating" | "draft" | "running" | "finished" | "failed" | "interrupted";
export type RoundPhase = "discovery" | "brainstorm" | "discussion" | "validation" | "decision";
export type Round = {
  phase: "brainstorm" | "discussion" | "validation";
  botId: string;
  content: string | null;
  error: string | null;
};

export type { Goal } from "./bindings";

export type { Proposal as BusinessDecision } from "./bindings";

export type TaskState = "backlog" | "queued" | "running" | "ready" | "failed" | "blocked" | "unconfirmed";

export type PlanTask = {
  id: string;
  title: string;
  instructions: string;
  ownerId: string;
  dependsOn: string[];
  day?: number | null;
  goalId?: string | null;
  state: TaskState;
  output: string | null;
  error: string | null;
  threadId: string | null;
  awaitingApproval?: boolean;
  businessDecision: BusinessDecision | null;
};

export type Coordination = {
  state: CoordinationState;
  error: string | null;
  phase: RoundPhase | null;
  activeAgentId: string | null;
  report: string | null;
  review: { planId: string; reason: string; report: string } | null;
  scheduledAccessNeeded: boolean;
  approvedOn: string | null;
  goals: Goal[];
  rounds: Round[];
  tasks: PlanTask[];
};

export type Announcement = {
  id: string;
  prompt: string;
  createdAt: string;
  recipients: AnnouncementOutcome[];
  sourcePlanId: string | null;
  coordination: Coordination | null;
};

export type AnnouncementSummary = {
  id: string;
  excerpt: string;
  plan?: boolean;
  active?: boolean;
  createdAt: string;
};

export type RosterTeam = { id: string; name: string; members: string[] };
export type AnnouncementRoster = {
  agents: AnnouncementRecipient[];
  rolesByAgent: Record<string, string>;
  teams: RosterTeam[];
  limit: number;
};

export type ChannelPost = { kind: "update" | "task" | "change" | "deadline"; body: string; taskId?: string };

export type ChannelEntry = {
  sequence: number;
  senderId: string | null;
  recipientId: string | null;
  taskId: string | null;
  kind: ChannelPost["kind"] | "message" | "due" | "overdue" | "status";
  body: string;
  createdAt: string;
};

export type Monitor = {
  goalId: string;
  state: "checking" | "measured" | "connection" | "source" | "owner" | "unverified" | "retry";
  checkedAt: string | null;
  /** Seconds since 1970; 0 when no retry is planned. */
  retryAfter: number;
};

export type { MeasurementView as Measurement } from "./bindings";

export type Meeting = AnnouncementSummary & {
  state: CoordinationState | "discovery";
  phase: RoundPhase | null;
  members: { id: string; name: string; teamId: string | null; teamName: string | null }[];
  pending: number;
  coordination: Coordination | null;
  monitors?: Monitor[];
  measurements: Measurement[];
};

export type Workload = {
  id: string;
  name: string;
  state: "working" | "ready" | "waiting" | "idle";
  next: { planId: string; title: string } | null;
};

export type { ReviewSummaryRow as TeamReview } from "./bindings";

export type WorkspaceView = "roundtables" | "kanban" | "metrics";
export type Workspace = {
  workload?: Workload[];
  reviews?: TeamReview[];
  teams: RosterTeam[];
  meetings: Meeting[];
};

export const announcements = {
  channelList: (id: string) => invoke<ChannelEntry[]>("announcement_channel_list", { id }),
  channelSend: (id: string, requestId: string, post: ChannelPost) =>
    invoke<number>("announcement_channel_send", { id, requestId, post }),
  openBrain: (team: string) => invoke("open_team_brain", { team }),
  workspace: (view: WorkspaceView, team: string | null) =>
    invoke<Workspace>("announcement_workspace", { view, team }),
  measure: (id: string, goal: string, value: string, evidence: string) =>
    invoke("announcement_measure", { id, goal, value, evidence }),
  roster: () => invoke<AnnouncementRoster>("announcement_roster"),
  history: () => invoke<AnnouncementSummary[]>("announcement_history"),
  get: (id: string) => invoke<Announcement>("announcement_get", { id }),
  submit: (id: string, prompt: string, reviewed: AnnouncementRecipient[]) =>
    invoke("announcement_submit", { id, prompt, reviewed }),
  coordinate: (id: string) => invoke("announcement_coordinate", { id }),
  decide: (id: string, approved: boolean) => invoke("announcement_decide", { id, approved }),
  approve: (id: string) => invoke("announcement_approve", { id }),
};
