// What a conversation page notes of itself while a reply streams, for the benchmarks of Chromium and of the window.
// The functions here run in the page: they are given to `evaluate`, and see nothing of the module but their
// arguments.

export type Watched = {
  /** The longest that a timer of a few milliseconds waited past its time: the page's thread was busy meanwhile. */
  longestPause: number;
  /** When it ended, since the send. */
  longestPauseAt: number;
  /** Pauses of more than 30 ms: [start since the send, length], for the record. */
  pauses: [number, number][];
  /** For each key in the composer: from the key's own time to the end of the first frame drawn after it. */
  keys: number[];
  /** Of each key: [waiting to be handled, then for its frame, then the frame itself]. */
  keyParts: [number, number, number][];
  sentAt: number;
  firstTextAt: number;
  endedAt: number;
  shownAt: number;
  /** When the frame that first shows the finished reply had been painted, on the wall clock (`Date.now()`). */
  paintedAt: number;
};

type Window = typeof window & {
  watched: Watched;
  __TAVIX__: {
    event: { listen(name: string, handler: (event: { payload: unknown }) => void): Promise<unknown> };
  };
};

/**
 * Starts noting. The timer is WebKit's way to see the page's thread busy, since WebKit has no Long Tasks; a key's
 * time is the event's own stamp, which WebKit takes from the display server's event, so that the wait for a busy
 * thread counts. A key's frame is over when a timer set in its animation frame fires.
 */
export function watchPage(lastWords: string, timerMilliseconds: number, threadId: string): void {
  const page = window as Window;
  const watched: Watched = (page.watched = {
    longestPause: 0,
    longestPauseAt: 0,
    pauses: [],
    keys: [],
    keyParts: [],
    sentAt: 0,
    firstTextAt: 0,
    endedAt: 0,
    shownAt: 0,
    paintedAt: 0,
  });
  let due = performance.now() + timerMilliseconds;
  const tick = () => {
    const now = performance.now();
    const late = now - due;
    if (late > watched.longestPause) {
      watched.longestPause = late;
      watched.longestPauseAt = now - watched.sentAt;
    }
    if (late > 30 && watched.sentAt)
      watched.pauses.push([Math.round(due - watched.sentAt), Math.round(late)]);
    due = now + timerMilliseconds;
    setTimeout(tick, timerMilliseconds);
  };
  setTimeout(tick, timerMilliseconds);

  addEventListener(
    "keydown",
    (event) => {
      if (event.key === "Enter") watched.sentAt = event.timeStamp;
      if (event.key.length !== 1) return;
      const pressed = event.timeStamp;
      const handled = performance.now();
      requestAnimationFrame(() => {
        const framed = performance.now();
        // WebKit runs a timer ahead of the tasks that the page queued before, such as React's slices of work.
        setTimeout(() => {
          const drawn = performance.now();
          // To a hundredth of a millisecond: the clock's whole milliseconds, less the remainders of its arithmetic,
          // so that two keys as quick compare as equal.
          watched.keys.push(Math.round((drawn - pressed) * 100) / 100);
          watched.keyParts.push([handled - pressed, framed - handled, drawn - framed]);
        });
      });
    },
    true,
  );

  const ofThread = (payload: unknown) => (payload as { threadId?: string }).threadId === threadId;
  void page.__TAVIX__.event.listen("chat://delta", ({ payload }) => {
    if (ofThread(payload) && !watched.firstTextAt) watched.firstTextAt = performance.now();
  });
  // The first frame after the turn's end that shows the whole reply as finished. A timer set in the animation frame
  // runs once WebKit has laid out and painted that frame.
  const look = () => {
    const replies = document.querySelectorAll("[role=log] .chat-markdown");
    const last = replies[replies.length - 1];
    if (!last?.hasAttribute("data-streaming") && last?.textContent?.trimEnd().endsWith(lastWords)) {
      watched.shownAt = performance.now();
      setTimeout(() => (watched.paintedAt = Date.now()));
    } else requestAnimationFrame(look);
  };
  void page.__TAVIX__.event.listen("chat://done", ({ payload }) => {
    if (!ofThread(payload)) return;
    watched.endedAt = performance.now();
    requestAnimationFrame(look);
  });
}

export const readWatched = () => (window as Window).watched;

/** Forgets the keys, the pauses and the turn so far. */
export const restartWatch = () =>
  void Object.assign((window as Window).watched, {
    keys: [],
    keyParts: [],
    longestPause: 0,
    longestPauseAt: 0,
    pauses: [],
    sentAt: 0,
    firstTextAt: 0,
    endedAt: 0,
    shownAt: 0,
    paintedAt: 0,
  });

/** The value below which `share` of the values lie. */
export function quantile(values: number[], share: number): number {
  const sorted = values.toSorted((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))] ?? 0;
}
