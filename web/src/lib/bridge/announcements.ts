import { commands, type CoordinationView } from "./bindings";
import type * as Records from "./bindings";

export type {
  AnnouncementSummary,
  AnnouncementView,
  Contribution,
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
  RecipientView,
  ReviewSummaryRow,
  TeamWorkspaceView,
  WorkloadEntry,
  WorkspaceMeeting,
} from "./bindings";

export type CoordinationState = CoordinationView["state"];
export type RoundPhase = NonNullable<CoordinationView["phase"]>;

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

export const announcements = {
  channelList: commands.announcementChannelList,
  channelSend: ({ post, ...args }: { id: string; requestId: string; post: Post }) =>
    channelSend({ ...args, post: { recipientId: null, taskId: null, ...post } }),
  openBrain: commands.openTeamBrain,
  workspace: commands.announcementWorkspace,
  measure: commands.announcementMeasure,
  roster: commands.announcementRoster,
  history: commands.announcementHistory,
  get: commands.announcementGet,
  submit: commands.announcementSubmit,
  coordinate: commands.announcementCoordinate,
  decide: commands.announcementDecide,
  approve: commands.announcementApprove,
};
