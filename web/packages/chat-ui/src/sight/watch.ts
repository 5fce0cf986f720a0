// One keeping for each list, and what it listens to.
import { noteChanged, noteHeights } from "./heights";
import { keepAnchor, readerMoved } from "./keep";
import { endBrowsersKey, takeKey } from "./keys";
import { runsAtStart } from "./near";
import { sightAtStart, type Watch } from "./state";
import { takeNotch } from "./wheel";

const watches = new WeakMap<HTMLElement, Watch>();

/** The list scrolled: by itself to keep the anchor, which changes nothing, or for the reader. */
function scrolled(watch: Watch) {
  const { scroller, sight } = watch;
  if (scroller.scrollTop === sight.kept) return;
  if (scroller.scrollTop !== sight.forReader) sight.browsersPlace = "current";
  readerMoved(watch);
}

function listen(watch: Watch) {
  const { scroller } = watch;
  // A change of the transcript is laid out and put right in the task that made it, before the reader can scroll:
  // once the browser has laid out a list made lower while the reader is at its very top, it has taken the position
  // down to the new top, and how far the reader had scrolled from the old one is lost.
  new MutationObserver((records) => {
    if (watch.sight.anchor) keepAnchor(watch);
    else noteChanged(watch, records);
  }).observe(scroller, { childList: true, characterData: true, subtree: true });
  scroller.addEventListener("keydown", (event) => takeKey(watch, event));
  // The reader's own wheel or pointer takes over from a key.
  for (const type of ["wheel", "pointerdown"])
    scroller.addEventListener(type, () => (watch.sight.browsersKey = { phase: "none" }), { passive: true });
  scroller.addEventListener("scroll", () => scrolled(watch), { passive: true });
}

/** The keeping of the list `scroller`, made on first use. */
export function watchOf(scroller: HTMLElement): Watch {
  const known = watches.get(scroller);
  if (known) return known;
  const watch: Watch = {
    scroller,
    runs: runsAtStart(),
    sight: sightAtStart(),
    heights: new WeakMap(),
    unseen: new Set(),
    observer: new ResizeObserver((entries) => {
      const changed = noteHeights(watch, entries);
      keepAnchor(watch);
      if (changed) endBrowsersKey(watch);
    }),
    takeNotch: (event) => takeNotch(watch, event),
  };
  listen(watch);
  watches.set(scroller, watch);
  return watch;
}
