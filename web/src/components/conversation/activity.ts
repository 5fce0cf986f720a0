import type { Message } from "@/lib/bridge/chat";

/** The payload of a tool line or an approval line. */
export type ActivityPayload = {
  status?: "requested" | "resolved";
  taskId?: string;
  requestId?: string;
  tool?: string;
  success?: boolean;
  arguments?: unknown;
  output?: { roundtableId?: unknown } | null;
};

export function parseActivity(payload: string): ActivityPayload {
  try {
    return (JSON.parse(payload) as ActivityPayload | null) ?? {};
  } catch {
    return {};
  }
}

export const approvalId = ({ requestId, taskId }: ActivityPayload) => requestId ?? taskId;

/** The approval requests that give way to a line which resolves them. */
export function answeredRequests(messages: Message[]): Set<Message> {
  const approvals = messages
    .filter(({ kind }) => kind === "approval")
    .map((row) => ({ ...parseActivity(row.payload), row }));
  const resolved = new Set(approvals.filter(({ status }) => status === "resolved").map(approvalId));
  const answered = approvals.filter((line) => line.status === "requested" && resolved.has(approvalId(line)));
  return new Set(answered.map(({ row }) => row));
}
