// What one list keeps to hold what is read in place, in one object. docs/architecture.md tells why each part is there.
import type { Anchor } from "./anchor";
import type { Runs } from "./near";

/**
 * Whether the runs change height: from a change until they have kept their height for a while. While they change,
 * the list takes the wheel's notches itself.
 */
export type Heights = { phase: "settled" } | { phase: "changing"; lastChange: number };

/** A key left to the browser: its smooth scroll may be under way until `until`, toward `goal`. */
export type BrowsersKey = { phase: "none" } | { phase: "under way"; goal: number; until: number };

/**
 * Whether the place that the browser last scrolled the list to itself still stands where the reader is. Once a run
 * changed height since, it is stale: a smooth scroll of a key would start from it and take the reader as far away.
 */
export type BrowsersPlace = "current" | "stale";

export type Sight = {
  /** What is read, away from the end; none at the end, or where nothing stands at the middle of the sight. */
  anchor: Anchor | undefined;
  /**
   * Where the list last scrolled itself to keep the anchor, until the reader moves: its own scroll event is no
   * reader's.
   */
  kept: number | undefined;
  /** How far, less than a pixel, the anchors since the reader moved were left from where they stood. */
  unmoved: number;
  /** Where the list last scrolled itself for the reader's key or notch. */
  forReader: number | undefined;
  heights: Heights;
  browsersKey: BrowsersKey;
  browsersPlace: BrowsersPlace;
};

export const sightAtStart = (): Sight => ({
  anchor: undefined,
  kept: undefined,
  unmoved: 0,
  forReader: undefined,
  heights: { phase: "settled" },
  browsersKey: { phase: "none" },
  browsersPlace: "current",
});

/** The keeping of one list: the list, its runs, the state, and what watches them. */
export type Watch = {
  scroller: HTMLElement;
  runs: Runs;
  sight: Sight;
  /** The last height seen of each run, as its observer told it. */
  heights: WeakMap<Element, number>;
  /** The runs that the page changed, while the list held no anchor, since their observer last told their sizes. */
  unseen: Set<Element>;
  observer: ResizeObserver;
  /** The listener of the wheel while the runs change height. */
  takeNotch: (event: WheelEvent) => void;
};
