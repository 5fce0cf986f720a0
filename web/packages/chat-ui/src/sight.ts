import { useEffect, type RefObject } from "react";

// The runs of a message change height when their pieces are parsed, or when they are laid out for the first time in
// place of their estimate. A list that scrolls from its end (a reversed column) keeps its end in place, so a run that
// changes height below the top of the sight moves what is in sight. While the reader is away from the end, the
// list is scrolled by as much, so that what is read stays where it is; at the end, the end stays in place as before.

type Watch = { observer: ResizeObserver };

const watches = new WeakMap<HTMLElement, Watch>();
// The reversed column that scrolls each element looked at, or null: the messages of one list share their ancestors.
const scrollers = new WeakMap<Element, HTMLElement | null>();

function reversedScroller(element: Element): HTMLElement | null {
  const parent = element.parentElement;
  if (!parent) return null;
  const known = scrollers.get(parent);
  if (known !== undefined) return known;
  const style = getComputedStyle(parent);
  const scroller = /auto|scroll/.test(style.overflowY)
    ? style.flexDirection === "column-reverse"
      ? parent
      : null
    : reversedScroller(parent);
  scrollers.set(parent, scroller);
  return scroller;
}

function watchOf(scroller: HTMLElement): Watch {
  let watch = watches.get(scroller);
  if (watch) return watch;
  const heights = new WeakMap<Element, number>();
  // The part of a pixel that the scroll position could not take, taken up with the next move.
  let unmoved = 0;
  const observer = new ResizeObserver((entries) => {
    const sightTop = scroller.getBoundingClientRect().top;
    let moved = 0;
    for (const { target, borderBoxSize, contentRect } of entries) {
      const height = borderBoxSize?.[0]?.blockSize ?? contentRect.height;
      const before = heights.get(target);
      heights.set(target, height);
      // A run that reaches above the sight may have changed there, which moves nothing in sight.
      if (before !== undefined && target.getBoundingClientRect().top >= sightTop - 1)
        moved += height - before;
    }
    if (moved === 0 || scroller.scrollTop === 0) return;
    const wanted = scroller.scrollTop - moved + unmoved;
    scroller.scrollTop = wanted;
    unmoved = wanted - scroller.scrollTop;
  });
  watch = { observer };
  watches.set(scroller, watch);
  return watch;
}

/** Keeps what is in sight in place while the runs of the message change height. */
export function useSightKept(message: RefObject<HTMLElement | null>, watched: boolean): void {
  useEffect(() => {
    const element = message.current;
    const scroller = watched && element ? reversedScroller(element) : null;
    if (!element || !scroller) return;
    const { observer } = watchOf(scroller);
    const runs = [...element.children];
    for (const run of runs) observer.observe(run);
    return () => runs.forEach((run) => observer.unobserve(run));
  }, [message, watched]);
}
