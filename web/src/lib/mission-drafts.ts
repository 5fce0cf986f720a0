import { createContext } from "react";
import type { MissionAttachment } from "./bridge/chat";

/** Replaced as a whole by every edit, so "unchanged" and "empty" are tests of identity. */
export type MissionDraft = { readonly text: string; readonly attachments: MissionAttachment[] };

export const EMPTY_DRAFT: MissionDraft = { text: "", attachments: [] };

export const draftKey = (botId: string, threadId?: string) =>
  threadId ? `thread:${threadId}` : `agent:${botId}`;

/** The unsent messages of all conversations, for the life of the window. */
export function createMissionDrafts() {
  const drafts = new Map<string, MissionDraft>();
  const listeners = new Set<() => void>();
  return {
    get: (key: string) => drafts.get(key) ?? EMPTY_DRAFT,
    set(key: string, draft: MissionDraft) {
      if (draft.text || draft.attachments.length > 0) drafts.set(key, draft);
      else drafts.delete(key);
      listeners.forEach((listener) => listener());
    },
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}

export type MissionDrafts = ReturnType<typeof createMissionDrafts>;

export const MissionDraftsContext = createContext(createMissionDrafts());
