import type { AnnouncementView, RoundPhase } from "@/lib/bridge/announcements";

export const AGENDA: { phase: RoundPhase; title: string }[] = [
  { phase: "discovery", title: "Discovery" },
  { phase: "brainstorm", title: "Brainstorm" },
  { phase: "discussion", title: "Discussion" },
  { phase: "validation", title: "Validation" },
  { phase: "decision", title: "Decision" },
];

export type Note = {
  botId: string;
  content: string | null;
  error: string | null;
};

function isDelivering({ recipients }: AnnouncementView): boolean {
  return recipients.some(({ delivery }) => delivery === "queued" || delivery === "sending");
}

/** Milliseconds until the announcement is worth loading again; null when nothing will change by itself. */
export function reloadDelay(announcement: AnnouncementView): number | null {
  const plan = announcement.coordination;
  if (isDelivering(announcement) || plan?.state === "coordinating" || plan?.state === "running") return 1000;
  const tasksWait = plan?.tasks.some(({ state }) => state === "backlog" || state === "queued");
  return plan?.state === "finished" && tasksWait ? 15_000 : null;
}

export function activeAgent({ coordination, recipients }: AnnouncementView): string | null {
  return (
    coordination?.activeAgentId ??
    recipients.find(({ delivery }) => delivery === "sending")?.recipient.id ??
    null
  );
}

export function canCoordinate(announcement: AnnouncementView): boolean {
  const plan = announcement.coordination;
  const undecided =
    !plan || (plan.state === "interrupted" && !plan.review && !plan.report && !plan.approvedOn);
  const contributed = announcement.recipients.some(({ contribution }) => contribution.state === "ready");
  return undecided && contributed && !isDelivering(announcement);
}

export function notesOf({ recipients, coordination }: AnnouncementView, round: RoundPhase): Note[] {
  if (round !== "discovery") return coordination?.rounds.filter(({ phase }) => phase === round) ?? [];
  return recipients
    .filter(({ contribution }) => contribution.state !== "waiting")
    .map(({ recipient, contribution }) => ({
      botId: recipient.id,
      content: contribution.state === "ready" ? contribution.text : null,
      error: contribution.state === "failed" ? contribution.error : null,
    }));
}
