import { commands, type AnnouncementView, type CoordinationView, type RecipientView } from "./bindings";
import type * as Records from "./bindings";

export type {
  AnnouncementSummary,
  ChannelPost,
  CoordinationView,
  GoalMonitor,
  Proposal,
  Goal,
  MeasurementView,
  PlanTaskView,
  Recipient,
  RosterView,
  InstalledTeam,
  RoundMessage,
  ReviewSummaryRow,
  TeamWorkspaceView,
  WorkloadEntry,
  WorkspaceMeeting,
} from "./bindings";

export type Delivery = RecipientView["delivery"];
export type CoordinationState = CoordinationView["state"];
export type RoundPhase = NonNullable<CoordinationView["phase"]>;
export type TaskState = CoordinationView["tasks"][number]["state"];

/**
 * Ready always comes with the text, and failed with the error: the back end's record has both as optional
 * fields, a shape that the bindings cannot narrow.
 */
export type Contribution =
  { state: "waiting" } | { state: "ready"; text: string } | { state: "failed"; error: string };
export type AnnouncementOutcome = Omit<RecipientView, "contribution"> & { contribution: Contribution };

export type Announcement = Omit<AnnouncementView, "recipients"> & { recipients: AnnouncementOutcome[] };

/**
 * What the user writes into a plan's channel. The back end reads a post's kind as text, so that the sentence for
 * an unknown one reaches an agent's tool call too; the user picks one of these.
 */
export type Post = Omit<Records.Post, "kind" | "recipientId" | "taskId"> & {
  kind: "update" | "task" | "change" | "deadline";
  taskId?: string;
};

export type WorkspaceView = Parameters<typeof commands.announcementWorkspace>[0]["view"];

const channelSend = commands.announcementChannelSend;
const get = commands.announcementGet;

export const announcements = {
  channelList: commands.announcementChannelList,
  channelSend: ({ post, ...args }: { id: string; requestId: string; post: Post }) =>
    channelSend({ ...args, post: { recipientId: null, taskId: null, ...post } }),
  openBrain: commands.openTeamBrain,
  workspace: commands.announcementWorkspace,
  measure: commands.announcementMeasure,
  roster: commands.announcementRoster,
  history: commands.announcementHistory,
  get: (args: { id: string }) => get(args) as Promise<Announcement>,
  submit: commands.announcementSubmit,
  coordinate: commands.announcementCoordinate,
  decide: commands.announcementDecide,
  approve: commands.announcementApprove,
};
