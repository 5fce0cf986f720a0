import type { Frame } from "./motion";

const MIN_FRAME_MS = 32;
const MAX_STEP_SECONDS = 0.08;

/**
 * Paints on demand, and only while `host` can be seen. `paint` answers whether it wants another frame, so a still
 * scene costs nothing. Answers the function that asks for a frame; the loop ends with `signal`.
 */
export function createFrameLoop(
  host: HTMLElement,
  paint: (frame: Frame) => boolean,
  signal: AbortSignal,
): () => void {
  const reducedMotion = matchMedia("(prefers-reduced-motion: reduce)");
  let onScreen = true;
  let scheduled = false;
  let paintedAt = -Infinity;

  const canPaint = () => onScreen && !document.hidden && !signal.aborted;

  function request(): void {
    if (scheduled || !canPaint()) return;
    scheduled = true;
    requestAnimationFrame(onFrame);
  }

  function onFrame(timeMs: number): void {
    scheduled = false;
    if (!canPaint()) return;
    const elapsed = timeMs - paintedAt;
    if (elapsed < MIN_FRAME_MS && !reducedMotion.matches) return request();
    paintedAt = timeMs;
    const seconds = Math.min(MAX_STEP_SECONDS, elapsed / 1000);
    if (paint({ timeMs, seconds, reducedMotion: reducedMotion.matches })) request();
  }

  const observer = new IntersectionObserver((entries) => {
    onScreen = entries.at(-1)?.isIntersecting ?? onScreen;
    request();
  });
  observer.observe(host);
  signal.addEventListener("abort", () => observer.disconnect());
  document.addEventListener("visibilitychange", request, { signal });
  reducedMotion.addEventListener("change", request, { signal });
  return request;
}
