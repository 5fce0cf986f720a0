// The runs near the sight, laid out here rather than by the browser, and the runs whose height is an estimate yet.

// Runs not laid out yet are laid out by the browser once they come near the sight, but only after the page's
// observers of size have run, so that what they moved would be painted for a frame before it was put right. The runs
// near the sight are laid out at once instead, when the reader scrolls and after each change: this far around it,
// in heights of the sight.
export const NEAR_SIGHTS = 1;
const LET_GO_SIGHTS = 3;

/** The long messages of one list and their runs, as they are laid out here. */
export type Runs = {
  messages: Set<HTMLElement>;
  /** The runs marked to be laid out now. */
  near: Set<Element>;
  /** The runs laid out once here: a run let go keeps the height that it had then. */
  laidOut: WeakSet<Element>;
};

export const runsAtStart = (): Runs => ({ messages: new Set(), near: new Set(), laidOut: new WeakSet() });

const within = (box: DOMRect, sight: DOMRect, sights: number) =>
  box.bottom >= sight.top - sight.height * sights && box.top <= sight.bottom + sight.height * sights;

function runsToLetGo({ near }: Runs, sight: DOMRect, atEnd: boolean): Element[] {
  return [...near].filter(
    (run) => atEnd || !run.isConnected || !within(run.getBoundingClientRect(), sight, LET_GO_SIGHTS),
  );
}

function runsToLayOut({ messages, near }: Runs, sight: DOMRect): Element[] {
  const runs: Element[] = [];
  for (const message of messages) {
    if (!message.isConnected || !within(message.getBoundingClientRect(), sight, NEAR_SIGHTS)) continue;
    for (const run of message.children)
      if (!near.has(run) && within(run.getBoundingClientRect(), sight, NEAR_SIGHTS)) runs.push(run);
  }
  return runs;
}

/**
 * Marks the runs near the sight to be laid out, and lets those far from it go, and answers whether any changed. A
 * run let go may take again the height that it had before it was marked, and so it is let go only further away.
 * At the end, where the browser's own laying out moves nothing in sight, every run is let go. The boxes are all
 * read before any run is marked, so that the page is laid out once.
 */
export function layOutNear(scroller: HTMLElement, runs: Runs): boolean {
  const atEnd = scroller.scrollTop === 0;
  const sight = scroller.getBoundingClientRect();
  const far = runsToLetGo(runs, sight, atEnd);
  const near = atEnd ? [] : runsToLayOut(runs, sight);
  for (const run of far) {
    run.removeAttribute("data-near");
    runs.near.delete(run);
  }
  for (const run of near) {
    run.setAttribute("data-near", "");
    runs.near.add(run);
    runs.laidOut.add(run);
  }
  return far.length > 0 || near.length > 0;
}

/**
 * Whether a run of a long message within this many heights of the sight has not been laid out yet: its height is
 * an estimate until it comes near the sight, and so is where the browser's smooth scroll ends.
 */
export function estimatedWithin(scroller: HTMLElement, { messages, laidOut }: Runs, sights: number): boolean {
  const sight = scroller.getBoundingClientRect();
  for (const message of messages) {
    if (!message.isConnected || !message.hasAttribute("data-long")) continue;
    for (const run of message.children)
      if (
        !laidOut.has(run) &&
        !run.hasAttribute("data-written") &&
        within(run.getBoundingClientRect(), sight, sights)
      )
        return true;
  }
  return false;
}
