import {
  commands,
  type AnnouncementView,
  type CoordinationView,
  type GoalMonitor,
  type RecipientView,
  type TeamWorkspaceView,
  type WorkspaceMeeting,
} from "./bindings";
import type * as Records from "./bindings";

export type {
  AnnouncementSummary,
  CoordinationView,
  Proposal,
  Goal,
  MeasurementView,
  PlanTaskView,
  Recipient,
  RosterView,
  InstalledTeam,
  RoundMessage,
  ReviewSummaryRow,
  WorkloadEntry,
} from "./bindings";

export type Delivery = RecipientView["delivery"];
export type CoordinationState = CoordinationView["state"];
export type RoundPhase = NonNullable<CoordinationView["phase"]>;
export type TaskState = CoordinationView["tasks"][number]["state"];

/** Ready always comes with the text, and failed with the error. */
export type Contribution =
  { state: "waiting" } | { state: "ready"; text: string } | { state: "failed"; error: string };
export type AnnouncementOutcome = Omit<RecipientView, "contribution"> & { contribution: Contribution };

export type Announcement = Omit<AnnouncementView, "recipients"> & { recipients: AnnouncementOutcome[] };

/** What the user writes into a plan's channel. */
export type Post = Omit<Records.Post, "kind" | "recipientId" | "taskId"> & {
  kind: "update" | "task" | "change" | "deadline";
  taskId?: string;
};

export type ChannelPost = Omit<Records.ChannelPost, "kind"> & {
  kind: Post["kind"] | "message" | "due" | "overdue" | "status";
};

export type Monitor = Omit<GoalMonitor, "state"> & {
  state: "checking" | "measured" | "connection" | "source" | "owner" | "unverified" | "retry";
};

export type Meeting = Omit<WorkspaceMeeting, "state" | "monitors"> & {
  state: CoordinationState | "discovery";
  monitors: Monitor[];
};

export type WorkspaceView = Parameters<typeof commands.announcementWorkspace>[0]["view"];
export type Workspace = Omit<TeamWorkspaceView, "meetings"> & { meetings: Meeting[] };

// The records name these states as plain text; the types above say which ones the back end writes.
const channelList = commands.announcementChannelList;
const channelSend = commands.announcementChannelSend;
const workspace = commands.announcementWorkspace;
const get = commands.announcementGet;

export const announcements = {
  channelList: (args: { id: string }) => channelList(args) as Promise<ChannelPost[]>,
  channelSend: ({ post, ...args }: { id: string; requestId: string; post: Post }) =>
    channelSend({ ...args, post: { recipientId: null, taskId: null, ...post } }),
  openBrain: commands.openTeamBrain,
  workspace: (args: { view: WorkspaceView; team?: string | null }) => workspace(args) as Promise<Workspace>,
  measure: commands.announcementMeasure,
  roster: commands.announcementRoster,
  history: commands.announcementHistory,
  get: (args: { id: string }) => get(args) as Promise<Announcement>,
  submit: commands.announcementSubmit,
  coordinate: commands.announcementCoordinate,
  decide: commands.announcementDecide,
  approve: commands.announcementApprove,
};
