import type { ChatMessage } from "@/lib/bridge/chat";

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

/** A request gives way to the line that resolves it. */
export function withoutAnsweredRequests(messages: ChatMessage[]): ChatMessage[] {
  const approvals = new Map(
    messages.filter(({ kind }) => kind === "approval").map((row) => [row, parseActivity(row.payload)]),
  );
  const resolved = new Set(
    [...approvals.values()].filter(({ status }) => status === "resolved").map(approvalId),
  );
  return messages.filter((row) => {
    const approval = approvals.get(row);
    return !(approval?.status === "requested" && resolved.has(approvalId(approval)));
  });
}
