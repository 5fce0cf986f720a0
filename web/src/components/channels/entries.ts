import { nameOf } from "@/components/plan/plan";
import type { Recipient, ChannelPost } from "@/lib/bridge/announcements";

export const KIND_LABELS: Record<ChannelPost["kind"], string> = {
  message: "Message",
  update: "Team update",
  task: "Task follow-up",
  change: "Change request",
  deadline: "Deadline follow-up",
  due: "Due today",
  overdue: "Overdue",
  status: "Task status",
};

const STATE_LABELS = new Map([
  ["running", "In progress"],
  ["queued", "Queued"],
  ["ready", "Completed"],
  ["failed", "Failed"],
  ["blocked", "Blocked"],
  ["unconfirmed", "Unconfirmed"],
]);

export function entrySender(entry: ChannelPost, agents: Recipient[]): string {
  if (entry.senderId) return nameOf(agents, entry.senderId);
  return ["due", "overdue", "status"].includes(entry.kind) ? "Execution plan" : "Manager";
}

export function entryBody({ kind, body }: ChannelPost): string {
  return kind === "status" ? (STATE_LABELS.get(body) ?? body) : body;
}
