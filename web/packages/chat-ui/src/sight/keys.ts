// The scrolling keys: left to the browser while its smooth scroll can land where it aims, else taken at once.
import { scrollForReader } from "./keep";
import { estimatedWithin, NEAR_SIGHTS } from "./near";
import type { Watch } from "./state";
import { listTakes } from "./steps";

// Longer than the browser's smooth scroll of a key.
const KEY_SCROLL_MILLISECONDS = 500;

// What a scrolling key moves, as this browser reckons it: an arrow a line step that grows with the sight (its height
// to the power of two thirds), a page (or Space) four fifths of the sight, and Home and End the whole list. Keys with
// Ctrl, Alt or Meta do something else.
function keyPixels({ key, shiftKey, ctrlKey, altKey, metaKey }: KeyboardEvent, scroller: HTMLElement) {
  if (ctrlKey || altKey || metaKey) return undefined;
  const page = scroller.clientHeight * 0.8;
  const line = Math.round(scroller.clientHeight ** (2 / 3));
  if (key === " ") return shiftKey ? -page : page;
  if (shiftKey) return undefined;
  if (key === "ArrowUp") return -line;
  if (key === "ArrowDown") return line;
  if (key === "PageUp") return -page;
  if (key === "PageDown") return page;
  if (key === "Home") return -scroller.scrollHeight;
  if (key === "End") return scroller.scrollHeight;
  return undefined;
}

// Keys that an element inside the list takes for itself: a field types them, and a button or a summary takes Space.
const TYPED_INTO = "input, textarea, select, [contenteditable]:not([contenteditable=false])";
const PRESSED = "button, summary, [role=button], [role=checkbox], [role=switch]";

/** How far the key scrolls the list, when it is the list's and not an element's inside it. */
function listsKey(event: KeyboardEvent, scroller: HTMLElement): number | undefined {
  if (event.defaultPrevented || event.isComposing) return undefined;
  const pixels = keyPixels(event, scroller);
  const target = event.target instanceof Element ? event.target : null;
  if (pixels === undefined || !target || target.closest(TYPED_INTO)) return undefined;
  if (event.key === " " && target !== scroller && target.closest(PRESSED)) return undefined;
  return listTakes(target, scroller, pixels > 0) ? pixels : undefined;
}

export function takeKey(watch: Watch, event: KeyboardEvent) {
  const { scroller, sight } = watch;
  sight.browsersKey = { phase: "none" };
  const pixels = listsKey(event, scroller);
  if (pixels === undefined) return;
  // Home and End reach the whole list, the other keys a sight beyond those laid out around it.
  const reach = Math.abs(pixels) >= scroller.scrollHeight ? Infinity : NEAR_SIGHTS + 1;
  if (sight.browsersPlace === "current" && !estimatedWithin(scroller, watch.runs, reach)) {
    // The browser scrolls for the key, smoothly, unless a run changes height on the way.
    const until = performance.now() + KEY_SCROLL_MILLISECONDS;
    sight.browsersKey = { phase: "under way", goal: scroller.scrollTop + pixels, until };
    return;
  }
  event.preventDefault();
  scrollForReader(watch, pixels);
}

/**
 * A scrolling key pressed outside the list, such as in the field under it, which the browser would not scroll the list
 * for: the list is scrolled at once by the key's amount, where it can follow it. Answers whether it was.
 */
export function takeKeyFromOutside(watch: Watch, event: KeyboardEvent): boolean {
  const { scroller, sight } = watch;
  if (event.defaultPrevented || event.isComposing) return false;
  const pixels = keyPixels(event, scroller);
  if (pixels === undefined || !listTakes(scroller, scroller, pixels > 0)) return false;
  event.preventDefault();
  sight.browsersKey = { phase: "none" };
  scrollForReader(watch, pixels);
  return true;
}

/**
 * A run changed height during the browser's smooth scroll of a key: the rest of the way is gone at once, to where
 * the key was going, before the browser can take the reader elsewhere.
 */
export function endBrowsersKey(watch: Watch) {
  const { scroller, sight } = watch;
  const key = sight.browsersKey;
  sight.browsersKey = { phase: "none" };
  if (key.phase === "none" || performance.now() > key.until) return;
  const top = scroller.clientHeight - scroller.scrollHeight;
  const goal = Math.max(top, Math.min(0, key.goal));
  if (Math.abs(goal - scroller.scrollTop) < 1) return;
  scrollForReader(watch, goal - scroller.scrollTop);
}
