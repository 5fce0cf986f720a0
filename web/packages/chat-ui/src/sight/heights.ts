// The measuring of the runs' heights, and whether they change.
import type { Watch } from "./state";

// The list counts as changing height until this long after a run last changed height: longer than the browser's
// smooth scroll of a notch, and than the pauses between the slices of a parse.
const SETTLED_MILLISECONDS = 1_000;

/** Notes the heights of the runs, and answers whether any changed: the first size of a run is that of its drawing. */
function changed(heights: WeakMap<Element, number>, entries: readonly ResizeObserverEntry[]): boolean {
  let changed = false;
  for (const { target, contentRect, borderBoxSize } of entries) {
    // The height of its box, as the page reads it.
    const height = borderBoxSize?.[0]?.blockSize ?? contentRect.height;
    const before = heights.get(target);
    heights.set(target, height);
    if (before !== undefined && Math.abs(height - before) >= 1) changed = true;
  }
  return changed;
}

/** The runs have kept their height long enough: the wheel is the browser's again. */
function settle(watch: Watch) {
  const { heights } = watch.sight;
  if (heights.phase !== "changing") return;
  const left = heights.lastChange + SETTLED_MILLISECONDS - performance.now();
  if (left > 0) {
    setTimeout(() => settle(watch), left);
    return;
  }
  watch.scroller.removeEventListener("wheel", watch.takeNotch);
  watch.sight.heights = { phase: "settled" };
}

/**
 * Notes the runs of known height that the page changed, such as by a slice of a parse, after the reader left the end
 * and before the scroll's event: at the end, a change moves nothing in sight.
 */
export function noteChanged(watch: Watch, records: readonly MutationRecord[]) {
  const runs = new Set<Element>();
  for (const { target } of records) {
    const run = (target instanceof Element ? target : target.parentElement)?.closest(".chat-run");
    if (run && watch.heights.has(run)) runs.add(run);
  }
  if (runs.size === 0 || watch.scroller.scrollTop === 0) return;
  for (const run of runs) watch.unseen.add(run);
}

/**
 * How far the runs that the page changed, since their observer last told their sizes, moved what stood at `y`, in a
 * list whose end stays in place: each run below `y` moved it up by as much as it grew, and in the run that holds
 * `y`, it is looked for at the same share of the run's height.
 */
export function unseenMoveAt({ unseen, heights }: Watch, y: number): number {
  let below = 0;
  let holding: { box: DOMRect; seen: number } | undefined;
  for (const run of unseen) {
    const seen = heights.get(run);
    if (seen === undefined || !run.isConnected) continue;
    const box = run.getBoundingClientRect();
    if (box.top >= y) below += box.height - seen;
    else if (box.bottom > y && seen > 0) holding = { box, seen };
  }
  unseen.clear();
  if (!holding) return -below;
  const { box, seen } = holding;
  // Before, the run stood lower by as much as those below it grew.
  const share = Math.max(0, Math.min(1, (y - (box.bottom + below - seen)) / seen));
  return box.top + share * box.height - y;
}

/** Notes when the runs last changed height, and answers whether they did now. */
export function noteHeights(watch: Watch, entries: readonly ResizeObserverEntry[]): boolean {
  watch.unseen.clear();
  if (!changed(watch.heights, entries)) return false;
  const { sight, scroller } = watch;
  sight.browsersPlace = "stale";
  const lastChange = performance.now();
  if (sight.heights.phase === "changing") {
    sight.heights.lastChange = lastChange;
    return true;
  }
  sight.heights = { phase: "changing", lastChange };
  scroller.addEventListener("wheel", watch.takeNotch, { passive: false });
  setTimeout(() => settle(watch), SETTLED_MILLISECONDS);
  return true;
}
