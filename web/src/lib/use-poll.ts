import { useCallback, useEffect, useEffectEvent, useState } from "react";

export type PollSchedule<T> = {
  /** Milliseconds from an answer to the next load; null stops polling. */
  afterAnswer: (value: T) => number | null;
  /** Milliseconds from a failure to the next load; without it polling stops until a restart. */
  afterFailure?: number;
};

export type Polled<T> = {
  /** The last answer, kept through failures and changes of the key. */
  data: T | null;
  /** Why the last load for the current key failed. */
  failure: { cause: unknown } | null;
  restart: () => void;
};

/** Loads at once, then again as scheduled. Loads never overlap, and a new key or a restart drops the one under way. */
export function usePoll<T>(load: () => Promise<T>, schedule: PollSchedule<T>, key = ""): Polled<T> {
  const [data, setData] = useState<T | null>(null);
  const [failure, setFailure] = useState<{ cause: unknown; key: string } | null>(null);
  const [revision, setRevision] = useState(0);
  const read = useEffectEvent(load);
  const currentSchedule = useEffectEvent(() => schedule);

  useEffect(() => {
    let active = true;
    let timer: ReturnType<typeof setTimeout> | undefined;

    async function poll() {
      let delay: number | null;
      try {
        const value = await read();
        if (!active) return;
        setData(value);
        setFailure(null);
        delay = currentSchedule().afterAnswer(value);
      } catch (cause) {
        if (!active) return;
        setFailure({ cause, key });
        delay = currentSchedule().afterFailure ?? null;
      }
      if (delay !== null) timer = setTimeout(poll, delay);
    }

    void poll();
    return () => {
      active = false;
      clearTimeout(timer);
    };
  }, [key, revision]);

  const restart = useCallback(() => setRevision((value) => value + 1), []);
  return { data, failure: failure?.key === key ? failure : null, restart };
}
