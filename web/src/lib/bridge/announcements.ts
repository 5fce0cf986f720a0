import {
  commands,
  type AnnouncementView,
  type ChannelPost as ChannelRecord,
  type CoordinationView,
  type GoalMonitor,
  type Post,
  type RecipientView,
  type TeamWorkspaceView,
  type WorkspaceMeeting,
} from "./bindings";
import { direct } from "./transport";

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
export type ChannelPost = Omit<Post, "kind" | "recipientId" | "taskId"> & {
  kind: "update" | "task" | "change" | "deadline";
  taskId?: string;
};

export type ChannelEntry = Omit<ChannelRecord, "kind"> & {
  kind: ChannelPost["kind"] | "message" | "due" | "overdue" | "status";
};

export type Monitor = Omit<GoalMonitor, "state"> & {
  state: "checking" | "measured" | "connection" | "source" | "owner" | "unverified" | "retry";
};

export type Meeting = Omit<WorkspaceMeeting, "state" | "monitors"> & {
  state: CoordinationState | "discovery";
  monitors: Monitor[];
};

export type WorkspaceView = Parameters<typeof commands.announcementWorkspace>[0];
export type Workspace = Omit<TeamWorkspaceView, "meetings"> & { meetings: Meeting[] };

// The records name these states as plain text; the types above say which ones the back end writes.
const channelList = direct(commands.announcementChannelList);
const channelSend = direct(commands.announcementChannelSend);
const workspace = direct(commands.announcementWorkspace);
const get = direct(commands.announcementGet);

export const announcements = {
  channelList: (id: string) => channelList(id) as Promise<ChannelEntry[]>,
  channelSend: (id: string, requestId: string, post: ChannelPost) =>
    channelSend(id, requestId, { recipientId: null, taskId: null, ...post }),
  openBrain: direct(commands.openTeamBrain),
  workspace: (view: WorkspaceView, team: string | null) => workspace(view, team) as Promise<Workspace>,
  measure: direct(commands.announcementMeasure),
  roster: direct(commands.announcementRoster),
  history: direct(commands.announcementHistory),
  get: (id: string) => get(id) as Promise<Announcement>,
  submit: direct(commands.announcementSubmit),
  coordinate: direct(commands.announcementCoordinate),
  decide: direct(commands.announcementDecide),
  approve: direct(commands.announcementApprove),
};
