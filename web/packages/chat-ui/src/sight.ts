import { useEffect, type RefObject } from "react";
import { takeKeyFromOutside } from "./sight/keys";
import { watchOf } from "./sight/watch";

// What is read stays in place while the runs of a long message change height; docs/architecture.md tells how.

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

/** Keeps what is in sight in place while the runs of the message change height. */
export function useSightKept(message: RefObject<HTMLElement | null>, watched: boolean): void {
  useEffect(() => {
    const element = message.current;
    const scroller = watched && element ? reversedScroller(element) : null;
    if (!element || !scroller) return;
    const { observer, runs } = watchOf(scroller);
    const children = [...element.children];
    runs.messages.add(element);
    for (const run of children) observer.observe(run);
    return () => {
      runs.messages.delete(element);
      children.forEach((run) => observer.unobserve(run));
    };
  }, [message, watched]);
}

/**
 * Scrolls the reversed list `scroller` for a scrolling key pressed outside it, such as in the field under a thread,
 * by as much as the key scrolls it over the list. Answers whether it did: not for another key, nor one that the
 * list cannot follow, such as End at its end.
 */
export function scrollListForKey(scroller: HTMLElement, event: KeyboardEvent): boolean {
  return takeKeyFromOutside(watchOf(scroller), event);
}
