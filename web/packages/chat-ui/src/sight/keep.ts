// Keeping the anchor in place: the list is scrolled by as much as the layout moved it.
import { anchorMove, anchorNow, followScroll, type Anchor } from "./anchor";
import { unseenMoveAt } from "./heights";
import { layOutNear } from "./near";
import type { Watch } from "./state";

// A run laid out moves the others, which may bring more of them near the sight.
const MOST_ROUNDS = 8;

/**
 * Scrolls by as much as the anchor moved, with what was left unmoved before, and answers what is left: a move of
 * less than a pixel is left for later, as the scroll position takes whole pixels and the boxes of words move by
 * fractions of one as the runs around them are laid out.
 */
function putRight({ scroller, sight }: Watch, anchor: Anchor, unmoved: number): number {
  followScroll(anchor, scroller);
  const left = (anchorMove(anchor) ?? 0) + unmoved;
  if (Math.abs(left) < 1) return left;
  const from = scroller.scrollTop;
  // By a move rather than to a place: the browser may have scrolled further for the reader since the position was
  // read here, and a place would take them back.
  scroller.scrollBy({ top: left, behavior: "instant" });
  const kept = (sight.kept = scroller.scrollTop);
  // What the layout moved, it moved where a key of the browser's goes as well.
  if (sight.browsersKey.phase === "under way") sight.browsersKey.goal += kept - from;
  // The list's own scroll is no scroll of the reader's: it keeps the anchor where it stood.
  anchor.scrolled = kept;
  return left - (kept - from);
}

/**
 * Away from the end, scrolls by as much as the anchor moved, until the runs near the sight are laid out; then takes
 * the anchor anew.
 */
export function keepAnchor(watch: Watch) {
  const { scroller, sight } = watch;
  const unmoved = sight.unmoved;
  let left = 0;
  for (let round = 0; round < MOST_ROUNDS; ++round) {
    left = sight.anchor && scroller.scrollTop !== 0 ? putRight(watch, sight.anchor, unmoved) : 0;
    if (!layOutNear(scroller, watch.runs)) break;
  }
  sight.unmoved = Math.abs(left) < 1 ? left : 0;
  sight.anchor = anchorNow(scroller);
}

/**
 * The reader left the end, where the list holds no anchor, and a run was changed between their scroll and its event,
 * such as by a slice of a parse: what it moved of what they went to, no frame has shown yet, and it is put back.
 */
function putRightFromEnd(watch: Watch) {
  const { scroller, sight } = watch;
  const box = scroller.getBoundingClientRect();
  const move = unseenMoveAt(watch, box.top + box.height / 2);
  if (Math.abs(move) < 1) return;
  const from = scroller.scrollTop;
  scroller.scrollBy({ top: move, behavior: "instant" });
  sight.kept = scroller.scrollTop;
  const left = move - (sight.kept - from);
  sight.unmoved = Math.abs(left) < 1 ? left : 0;
}

/** The reader moved: what is read from now on is what stands in sight now, before the runs around it are laid out. */
export function readerMoved(watch: Watch) {
  const { scroller, sight } = watch;
  const fromEnd = sight.anchor === undefined && scroller.scrollTop !== 0;
  sight.kept = undefined;
  sight.unmoved = 0;
  if (fromEnd) putRightFromEnd(watch);
  sight.anchor = anchorNow(scroller);
  keepAnchor(watch);
}

/** Scrolls the list at once by `top` for the reader's notch or key, in place of the browser's smooth scroll. */
export function scrollForReader(watch: Watch, top: number) {
  const { scroller, sight } = watch;
  scroller.scrollBy({ top, behavior: "instant" });
  sight.forReader = scroller.scrollTop;
  readerMoved(watch);
}
