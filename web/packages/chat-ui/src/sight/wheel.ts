// The wheel's notches, which the list takes itself while its runs change height.
import { scrollForReader } from "./keep";
import type { Watch } from "./state";
import { listTakes } from "./steps";

// What a notch given in lines or pages scrolls, as the browser reckons it: a line step, and a page of the sight less
// an overlap of a line step, but at least seven eighths of it.
const LINE_STEP = 40;
const pageStep = (height: number) => Math.max(height * 0.875, height - LINE_STEP);

function wheelPixels({ deltaY, deltaMode }: WheelEvent, scroller: HTMLElement): number {
  if (deltaMode === WheelEvent.DOM_DELTA_LINE) return deltaY * LINE_STEP;
  if (deltaMode === WheelEvent.DOM_DELTA_PAGE) return deltaY * pageStep(scroller.clientHeight);
  return deltaY;
}

/** Scrolls the list at once by the notch's own amount. */
export function takeNotch(watch: Watch, event: WheelEvent) {
  // A notch with Ctrl is no zoom in this window: it scrolls as any other notch does.
  if (event.defaultPrevented || event.deltaX !== 0 || event.deltaY === 0) return;
  if (!listTakes(event.target, watch.scroller, event.deltaY > 0)) return;
  event.preventDefault();
  scrollForReader(watch, wheelPixels(event, watch.scroller));
}
