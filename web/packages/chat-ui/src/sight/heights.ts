// The measuring of the runs' heights, and whether they change.
import type { Watch } from "./state";

// The list counts as changing height until this long after a run last changed height: longer than the browser's
// smooth scroll of a notch, and than the pauses between the slices of a parse.
const SETTLED_MILLISECONDS = 1_000;

/** Notes the heights of the runs, and answers whether any changed: the first size of a run is that of its drawing. */
function changed(heights: WeakMap<Element, number>, entries: readonly ResizeObserverEntry[]): boolean {
  let changed = false;
  for (const { target, contentRect } of entries) {
    const before = heights.get(target);
    heights.set(target, contentRect.height);
    if (before !== undefined && Math.abs(contentRect.height - before) >= 1) changed = true;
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

/** Notes when the runs last changed height, and answers whether they did now. */
export function noteHeights(watch: Watch, entries: readonly ResizeObserverEntry[]): boolean {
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
