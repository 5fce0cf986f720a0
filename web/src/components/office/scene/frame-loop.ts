import type { Frame } from "./motion";

/** The least time between two frames: about 31 a second. */
export const MIN_FRAME_MS = 32;
const MAX_STEP_SECONDS = 0.08;
// A frame comes at the display's next refresh after the wait, so the wait ends a little early.
const REFRESH_SLACK_MS = 8;
// Where GL is drawn on the processor, keys go first: while the person types, the scene waits for a pause of the
// keys, since a frame of it costs the page's thread as much as a key's own, but never for longer than this.
const QUIET_AFTER_KEY_MS = 150;
const MOST_HELD_FOR_KEYS_MS = 1_000;

/**
 * Paints on demand, and only while `host` can be seen. `paint` answers how many milliseconds it wants to wait
 * before the next frame, or nothing when it wants none, so a still scene costs nothing. Answers the function that
 * asks for a frame at once; the loop ends with `signal`. Waits between frames run on a timer, so that every
 * animation frame that the page asks for is one that is painted. With `waitForKeys`, a frame waits for a pause of
 * the keys.
 */
export function createFrameLoop(
  host: HTMLElement,
  paint: (frame: Frame) => number | undefined,
  signal: AbortSignal,
  { waitForKeys = false }: { waitForKeys?: boolean } = {},
): () => void {
  const reducedMotion = matchMedia("(prefers-reduced-motion: reduce)");
  let onScreen = true;
  let paintedAt = -Infinity;
  // When the frame asked for is due, and what waits for it.
  let dueAt = Infinity;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let frame: number | undefined;

  const canPaint = () => onScreen && !document.hidden && !signal.aborted;
  let lastKeyAt = -Infinity;
  if (waitForKeys)
    document.addEventListener("keydown", () => void (lastKeyAt = performance.now()), {
      capture: true,
      signal,
    });

  function cancel(): void {
    clearTimeout(timer);
    if (frame !== undefined) cancelAnimationFrame(frame);
    timer = frame = undefined;
    dueAt = Infinity;
  }

  function ask(gapMs: number): void {
    if (!canPaint()) return;
    const due = paintedAt + (reducedMotion.matches ? 0 : gapMs);
    if (due >= dueAt) return;
    cancel();
    dueAt = due;
    const wait = due - performance.now() - REFRESH_SLACK_MS;
    const onTime = () => {
      const now = performance.now();
      const quietAt = Math.min(lastKeyAt + QUIET_AFTER_KEY_MS, due + MOST_HELD_FOR_KEYS_MS);
      if (now < quietAt) {
        timer = setTimeout(onTime, quietAt - now);
        return;
      }
      timer = undefined;
      frame = requestAnimationFrame(onFrame);
    };
    if (wait > 0) timer = setTimeout(onTime, wait);
    else onTime();
  }

  function onFrame(timeMs: number): void {
    frame = undefined;
    dueAt = Infinity;
    if (!canPaint()) return;
    const seconds = Math.min(MAX_STEP_SECONDS, (timeMs - paintedAt) / 1000);
    paintedAt = timeMs;
    const next = paint({ timeMs, seconds, reducedMotion: reducedMotion.matches });
    if (next !== undefined) ask(next);
  }

  const request = () => ask(MIN_FRAME_MS);
  const observer = new IntersectionObserver((entries) => {
    onScreen = entries.at(-1)?.isIntersecting ?? onScreen;
    request();
  });
  observer.observe(host);
  signal.addEventListener("abort", () => {
    observer.disconnect();
    cancel();
  });
  document.addEventListener("visibilitychange", request, { signal });
  reducedMotion.addEventListener("change", request, { signal });
  return request;
}
