import { useCallback, useEffect, useEffectEvent, useState } from "react";
import { chat } from "./bridge/chat";
import { release } from "./bridge/transport";
import { errorText, ignoreFailure } from "./errors";

const SETTLE_MS = 400;

export type Live<T> = { data: T | null; error: string | null; refresh: () => void };

/**
 * Data that follows the chat: loaded on mount, when `queryKey` changes, on `refresh`, and once after each burst of
 * chat events, among them the first streamed text of each turn. A failed load keeps the data already shown. `load` need not be stable.
 */
export function useLive<T>(load: () => Promise<T>, queryKey?: unknown): Live<T> {
  const [state, setState] = useState<Omit<Live<T>, "refresh">>({ data: null, error: null });
  const [tick, setTick] = useState(0);
  const refresh = useCallback(() => setTick((count) => count + 1), []);
  const loadLatest = useEffectEvent(load);

  useEffect(() => {
    let active = true;
    loadLatest().then(
      (data) => active && setState({ data, error: null }),
      (error) => active && setState(({ data }) => ({ data, error: errorText(error) })),
    );
    return () => void (active = false);
  }, [tick, queryKey]);

  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const schedule = () => {
      clearTimeout(timer);
      timer = setTimeout(refresh, SETTLE_MS);
    };
    // A turn that nobody started here shows first as its streamed text: its first piece is news once.
    const streaming = new Set<string>();
    const ended = ({ threadId }: { threadId: string }) => {
      streaming.delete(threadId);
      schedule();
    };
    const subscriptions = [
      chat.onChatActivity(schedule),
      chat.onMcpChange(schedule),
      chat.onChatDone(ended),
      chat.onChatFailed(ended),
      chat.onChatDelta(({ threadId }) => {
        if (streaming.has(threadId)) return;
        streaming.add(threadId);
        schedule();
      }),
    ];
    Promise.all(subscriptions).catch(ignoreFailure);
    return () => {
      clearTimeout(timer);
      subscriptions.forEach(release);
    };
  }, [refresh]);

  return { ...state, refresh };
}
