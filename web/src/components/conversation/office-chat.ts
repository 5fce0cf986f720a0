import type { MissionDrafts } from "@/lib/mission-drafts";

/** What the shell hands to a conversation view. */
export type OfficeChat = {
  /** The agent's name, for as long as its bot has not loaded. */
  name?: string;
  working: boolean;
  /** False while the side panel covers the office. */
  visible: boolean;
  /** Grows each time the user selects this same agent again. */
  focusRequest: number;
  drafts: MissionDrafts;
  onSendAccepted: () => void;
  onCreated: (threadId: string) => void;
  onNew: () => void;
  onClose: () => void;
};
