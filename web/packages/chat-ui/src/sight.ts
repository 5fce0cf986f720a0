import { useEffect, type RefObject } from "react";

// The runs of a message change height when their pieces are parsed, or when they are laid out for the first time in
// place of their estimate. A list that scrolls from its end (a reversed column) keeps its end in place, so a run that
// changes height anywhere below what is read moves it, also a run that reaches above the sight. While the reader is
// away from the end, the list keeps an anchor: what stands at the middle of the sight, taken whenever the reader
// scrolls and after each change, and the list is scrolled by as much as the layout moved the anchor, whatever run
// changed. What stands inside a box that scrolls itself, such as a long table, is anchored by the box, so that the
// box's own scroll stands. At the end, the end stays in place as before.
//
// The browser's smooth scroll of a wheel notch aims at a place in the list, taken when the notch came. While the runs
// change height, that place no longer stands where the reader was: in a list that grows lower it lies beyond the new
// top, or beyond the end, and the reader at the top or at the end stayed there notch after notch. While the runs
// change height, a notch over the list scrolls it at once by its own amount instead.
//
// The browser's smooth scroll of a key does the same, and more: where it goes is counted from the list's top, so that
// a run above the sight that changes height during it, which moves nothing in sight, moves the reader by as much,
// and near the end a parse above the sight took the reader toward the end. It happens too after the runs are parsed,
// as the runs around the sight are laid out for the first time in place of their estimated heights, and it starts
// from where the browser last scrolled the list itself, before any run changed height since. So once a run changed
// height, until the browser has scrolled the list itself again, and while a run near enough has not been laid out
// yet, a scrolling key over the list scrolls it at once by the key's own amount, and the list's own corrections then
// cut short no animation of the browser's. A key left to the browser whose way a run changes is ended at once where
// it was going.

/**
 * What stands at the middle of the sight: a word when it is laid out, else the element there, such as a run not laid
 * out yet. `outer` is the element around it that outlives a drawing of its run again, such as the run itself when
 * its pieces are parsed in place of their text, with where the anchor stood in it.
 */
type Anchor = {
  at: Range | Element;
  top: number;
  outer: { element: Element; top: number; height: number; word?: Word } | undefined;
  /** The scroll position, and the list's height, when it was taken. */
  scrolled: number;
  scrollHeight: number;
};

/** A word of a run's text, and how many times the same word stands in the run before it. */
type Word = { text: string; before: number };

const WORDS = /[\p{L}\p{N}_]+/gu;

function textsOf(element: Element): Text[] {
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  const texts: Text[] = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) texts.push(node as Text);
  return texts;
}

// A run of one long line of a megabyte would take milliseconds to look through for each change.
const MOST_LOOKED_THROUGH = 20_000;

function shortEnough(run: Element): boolean {
  const walker = document.createTreeWalker(run, NodeFilter.SHOW_TEXT);
  let length = 0;
  for (let node = walker.nextNode(); node; node = walker.nextNode())
    if ((length += (node as Text).length) > MOST_LOOKED_THROUGH) return false;
  return true;
}

/** The word of `text` at `offset` in the run, or the next one, unless the run is too long to look through. */
function wordAt(run: Element, text: Text, offset: number): Word | undefined {
  if (!shortEnough(run)) return undefined;
  for (const match of text.data.matchAll(WORDS)) {
    if (offset >= match.index + match[0].length) continue;
    let before = 0;
    for (const node of textsOf(run)) {
      const data = node === text ? node.data.slice(0, match.index) : node.data;
      for (const other of data.matchAll(WORDS)) if (other[0] === match[0]) before++;
      if (node === text) return { text: match[0], before };
    }
    return undefined;
  }
  return undefined;
}

/** Where the word stands in the run as it is drawn now. */
function findWord(run: Element, { text, before }: Word): Range | undefined {
  if (!shortEnough(run)) return undefined;
  let seen = 0;
  for (const node of textsOf(run))
    for (const match of node.data.matchAll(WORDS)) {
      if (match[0] !== text || seen++ < before) continue;
      const range = document.createRange();
      range.setStart(node, match.index);
      range.setEnd(node, match.index + 1);
      return range;
    }
  return undefined;
}

type Watch = { observer: ResizeObserver; messages: Set<HTMLElement> };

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

function caretAt(x: number, y: number): Range | null {
  if (document.caretRangeFromPoint) return document.caretRangeFromPoint(x, y);
  const position = document.caretPositionFromPoint?.(x, y);
  if (!position) return null;
  const range = document.createRange();
  range.setStart(position.offsetNode, position.offset);
  return range;
}

/**
 * The outermost element around `node`, within the list, that scrolls itself, such as the box of a long table or a
 * wide code block. What stands in it moves when the reader scrolls it, and the list must not follow.
 */
function boxAround(node: Node, scroller: HTMLElement): Element | undefined {
  let box: Element | undefined;
  for (
    let element = node instanceof Element ? node : node.parentElement;
    element && element !== scroller;
    element = element.parentElement
  ) {
    const { overflowX, overflowY } = getComputedStyle(element);
    if (/auto|scroll/.test(overflowX) || /auto|scroll/.test(overflowY)) box = element;
  }
  return box;
}

function anchorIn(scroller: HTMLElement): Anchor | undefined {
  const sight = scroller.getBoundingClientRect();
  const caret = caretAt(sight.left + sight.width / 2, sight.top + sight.height / 2);
  const node = caret?.startContainer;
  if (!node || !scroller.contains(node) || node === scroller) return undefined;
  let at: Range | Element | undefined;
  let inner: Element | null;
  let word: Word | undefined;
  const box = boxAround(node, scroller);
  if (box) {
    // What is read inside a box that scrolls itself is anchored by the box, which its own scroll does not move.
    at = inner = box;
  } else if (node.nodeType === Node.TEXT_NODE) {
    inner = node.parentElement;
    // The anchor is the first letter of the word there, or of the next one, such as after the end of a line: a
    // word is found again once its run is drawn anew.
    const run = inner?.closest(".chat-run");
    word = run ? wordAt(run, node as Text, caret.startOffset) : undefined;
    at = word && run ? findWord(run, word) : undefined;
    if (!at) {
      const offset = Math.max(0, Math.min(caret.startOffset, (node.textContent?.length ?? 1) - 1));
      at = document.createRange();
      at.setStart(node, offset);
      at.setEnd(node, Math.min(offset + 1, node.textContent?.length ?? 0));
    }
    // A character without a box of its own is found by the element that holds it.
    if (at.getBoundingClientRect().height === 0 && inner) at = inner;
  } else {
    // Between two elements, such as in the gap between two runs, the anchor is the one below, whose top is there.
    const below = (node as Element).closest(".chat-run") ? null : node.childNodes[caret.startOffset];
    at = inner = below?.nodeType === Node.ELEMENT_NODE ? (below as Element) : (node as Element);
  }
  // The run, or the message, that holds what is read.
  const element = inner?.closest(".chat-run") ?? inner?.closest(".chat-markdown");
  const around = element && element !== at ? element.getBoundingClientRect() : undefined;
  return {
    at,
    top: at.getBoundingClientRect().top,
    outer: element && around ? { element, top: around.top, height: around.height, word } : undefined,
    scrolled: scroller.scrollTop,
    scrollHeight: scroller.scrollHeight,
  };
}

/**
 * Moves the anchor by as much as the list was scrolled since it was taken, so that only what the layout moved is put
 * right and the reader's own scroll stands: it may come before its event does, while the runs change height. A list
 * made lower while it is at its very top is taken down to its new top by the browser; that scroll is the layout's
 * move, and it is put right.
 */
function followScroll(anchor: Anchor, scroller: HTMLElement) {
  const scrolled = scroller.scrollTop - anchor.scrolled;
  const top = scroller.clientHeight - scroller.scrollHeight;
  const clamped = scroller.scrollHeight < anchor.scrollHeight && scroller.scrollTop <= top + 1;
  if (scrolled !== 0 && !clamped) {
    // A scroll toward the end, at the bottom of a reversed column, moves what is in sight up.
    anchor.top -= scrolled;
    if (anchor.outer) anchor.outer.top -= scrolled;
  }
  anchor.scrolled = scroller.scrollTop;
  anchor.scrollHeight = scroller.scrollHeight;
}

/**
 * How far the anchor moved. A word drawn again, in another element or as other text, such as when its run is parsed,
 * is found again by the words before it in the run; anything else that is drawn again is looked for at the same
 * share of its run's height.
 */
function anchorMove({ at, top, outer }: Anchor): number | undefined {
  if ("startContainer" in at ? at.startContainer.isConnected && !at.collapsed : at.isConnected) {
    const box = at.getBoundingClientRect();
    if (box.height > 0) return box.top - top;
  }
  if (!outer?.element.isConnected) return undefined;
  const found = outer.word && findWord(outer.element, outer.word)?.getBoundingClientRect();
  if (found && found.height > 0) return found.top - top;
  const box = outer.element.getBoundingClientRect();
  const share = outer.height > 0 ? (top - outer.top) / outer.height : 0;
  return box.top + share * box.height - top;
}

// Runs not laid out yet are laid out by the browser once they come near the sight, but only after the page's
// observers of size have run, so that what they moved would be painted for a frame before it was put right. The runs
// near the sight are laid out at once instead, when the reader scrolls and after each change: this far around it,
// in heights of the sight.
const NEAR_SIGHTS = 1;
const LET_GO_SIGHTS = 3;

// The list counts as changing height until this long after a run last changed height: longer than the browser's
// smooth scroll of a notch, and than the pauses between the slices of a parse.
const SETTLED_MILLISECONDS = 1_000;

// Longer than the browser's smooth scroll of a key.
const KEY_SCROLL_MILLISECONDS = 500;

// What a notch given in lines or pages scrolls, as the browser reckons it: a line step, and a page of the sight less
// an overlap of a line step, but at least seven eighths of it.
const LINE_STEP = 40;
const pageStep = (height: number) => Math.max(height * 0.875, height - LINE_STEP);

function wheelPixels({ deltaY, deltaMode }: WheelEvent, scroller: HTMLElement): number {
  if (deltaMode === WheelEvent.DOM_DELTA_LINE) return deltaY * LINE_STEP;
  if (deltaMode === WheelEvent.DOM_DELTA_PAGE) return deltaY * pageStep(scroller.clientHeight);
  return deltaY;
}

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

/** Whether an element between the wheel's target and the list scrolls itself in the wheel's direction. */
function scrollsInside(target: EventTarget | null, scroller: HTMLElement, down: boolean): boolean {
  for (let element = target instanceof Element ? target : null; element && element !== scroller;) {
    if (
      element.scrollHeight > element.clientHeight &&
      /auto|scroll/.test(getComputedStyle(element).overflowY)
    ) {
      const room = down ? element.scrollHeight - element.clientHeight - element.scrollTop : element.scrollTop;
      if (room >= 1) return true;
    }
    element = element.parentElement;
  }
  return false;
}

function watchOf(scroller: HTMLElement): Watch {
  let watch = watches.get(scroller);
  if (watch) return watch;
  const messages = new Set<HTMLElement>();
  const near = new Set<Element>();
  // The runs laid out once here: a run let go keeps the height that it had then.
  const laidOut = new WeakSet<Element>();
  let anchor: Anchor | undefined;
  // Where the list scrolled itself last, and how far, less than a pixel, the anchors before this one were left from
  // where they stood.
  let kept: number | undefined;
  let unmoved = 0;

  /**
   * Marks the runs near the sight to be laid out, and lets those far from it go, and answers whether any changed. A
   * run let go may take again the height that it had before it was marked, and so it is let go only further away.
   * At the end, where the browser's own laying out moves nothing in sight, every run is let go. The boxes are all
   * read before any run is marked, so that the page is laid out once.
   */
  function layOutNear(): boolean {
    const atEnd = scroller.scrollTop === 0;
    const sight = scroller.getBoundingClientRect();
    const within = (box: DOMRect, sights: number) =>
      box.bottom >= sight.top - sight.height * sights && box.top <= sight.bottom + sight.height * sights;
    const farRuns = [...near].filter(
      (run) => atEnd || !run.isConnected || !within(run.getBoundingClientRect(), LET_GO_SIGHTS),
    );
    const nearRuns: Element[] = [];
    for (const message of atEnd ? [] : messages) {
      if (!message.isConnected || !within(message.getBoundingClientRect(), NEAR_SIGHTS)) continue;
      for (const run of message.children)
        if (!near.has(run) && within(run.getBoundingClientRect(), NEAR_SIGHTS)) nearRuns.push(run);
    }
    for (const run of farRuns) {
      run.removeAttribute("data-near");
      near.delete(run);
    }
    for (const run of nearRuns) {
      run.setAttribute("data-near", "");
      near.add(run);
      laidOut.add(run);
    }
    return farRuns.length > 0 || nearRuns.length > 0;
  }

  /**
   * Away from the end, scrolls by as much as the anchor moved, until the runs near the sight are laid out; then takes
   * the anchor anew.
   */
  function keepAnchor() {
    const before = unmoved;
    let left = 0;
    for (let round = 0; round < MOST_ROUNDS; ++round) {
      left = 0;
      if (anchor && scroller.scrollTop !== 0) {
        followScroll(anchor, scroller);
        // A move of less than a pixel is left for later: the scroll position takes whole pixels, and the boxes of
        // words move by fractions of one as the runs around them are laid out.
        left = (anchorMove(anchor) ?? 0) + before;
        if (Math.abs(left) >= 1) {
          const from = scroller.scrollTop;
          // By a move rather than to a place: the browser may have scrolled further for the reader since the
          // position was read here, and a place would take them back.
          scroller.scrollBy({ top: left, behavior: "instant" });
          kept = scroller.scrollTop;
          // What the layout moved, it moved where a key of the browser's goes as well.
          if (browsersKey) browsersKey.goal += kept - from;
          left -= kept - from;
          // The list's own scroll is no scroll of the reader's: it keeps the anchor where it stood.
          anchor.scrolled = kept;
        }
      }
      if (!layOutNear()) break;
    }
    unmoved = Math.abs(left) < 1 ? left : 0;
    anchor = scroller.scrollTop === 0 ? undefined : anchorIn(scroller);
  }

  /** The reader moved: what is read from now on is what stands in sight now, before the runs around it are laid out. */
  function readerMoved() {
    kept = undefined;
    unmoved = 0;
    anchor = scroller.scrollTop === 0 ? undefined : anchorIn(scroller);
    keepAnchor();
  }

  // While the runs change height, the list takes the wheel's notches itself, until they settle.
  const heights = new WeakMap<Element, number>();
  let changedAt = 0;
  let settling: ReturnType<typeof setTimeout> | undefined;
  // Where the browser's smooth scroll of the last key left to it goes, and until when it may still be under way.
  let browsersKey: { goal: number; until: number } | undefined;
  // Whether a run changed height since the browser last scrolled the list itself: its smooth scroll of a key would
  // start from a place that no longer stands where the reader is, and take them as far away at once.
  let behind = false;
  // Where the list scrolled itself last for the reader's key or notch.
  let mine: number | undefined;
  function scrollForReader(top: number) {
    scroller.scrollBy({ top, behavior: "instant" });
    mine = scroller.scrollTop;
    readerMoved();
  }
  function takeNotch(event: WheelEvent) {
    // A notch with Ctrl is no zoom in this window: it scrolls as any other notch does.
    if (event.defaultPrevented || event.deltaX !== 0 || event.deltaY === 0) return;
    // A notch that the list cannot follow, such as down at its end, or that a box inside it takes, stays the
    // browser's.
    const down = event.deltaY > 0;
    const room = down
      ? -scroller.scrollTop
      : scroller.scrollTop + scroller.scrollHeight - scroller.clientHeight;
    if (room < 1 || scrollsInside(event.target, scroller, down)) return;
    event.preventDefault();
    scrollForReader(wheelPixels(event, scroller));
  }
  /**
   * Whether a run of a long message within this many heights of the sight has not been laid out yet: its height is
   * an estimate until it comes near the sight, and so is where the browser's smooth scroll ends.
   */
  function estimatedWithin(sights: number): boolean {
    const sight = scroller.getBoundingClientRect();
    for (const message of messages) {
      if (!message.isConnected || !message.hasAttribute("data-long")) continue;
      for (const run of message.children) {
        if (laidOut.has(run) || run.hasAttribute("data-written")) continue;
        const box = run.getBoundingClientRect();
        if (
          box.bottom >= sight.top - sight.height * sights &&
          box.top <= sight.bottom + sight.height * sights
        )
          return true;
      }
    }
    return false;
  }
  /**
   * A run changed height during the browser's smooth scroll of a key: the rest of the way is gone at once, to where
   * the key was going, before the browser can take the reader elsewhere.
   */
  function endBrowsersKey() {
    const key = browsersKey;
    browsersKey = undefined;
    if (!key || performance.now() > key.until) return;
    const top = scroller.clientHeight - scroller.scrollHeight;
    const goal = Math.max(top, Math.min(0, key.goal));
    if (Math.abs(goal - scroller.scrollTop) < 1) return;
    scrollForReader(goal - scroller.scrollTop);
  }
  function takeKey(event: KeyboardEvent) {
    browsersKey = undefined;
    if (event.defaultPrevented || event.isComposing) return;
    const pixels = keyPixels(event, scroller);
    const target = event.target instanceof Element ? event.target : null;
    if (pixels === undefined || !target || target.closest(TYPED_INTO)) return;
    if (event.key === " " && target !== scroller && target.closest(PRESSED)) return;
    // A key that the list cannot follow, or that a box inside it takes, stays the browser's, as a notch does.
    const down = pixels > 0;
    const room = down
      ? -scroller.scrollTop
      : scroller.scrollTop + scroller.scrollHeight - scroller.clientHeight;
    if (room < 1 || scrollsInside(target, scroller, down)) return;
    // Home and End reach the whole list, the other keys a sight beyond those laid out around it.
    const reach = Math.abs(pixels) >= scroller.scrollHeight ? Infinity : NEAR_SIGHTS + 1;
    if (!behind && !estimatedWithin(reach)) {
      // The browser scrolls for the key, smoothly, unless a run changes height on the way.
      browsersKey = { goal: scroller.scrollTop + pixels, until: performance.now() + KEY_SCROLL_MILLISECONDS };
      return;
    }
    event.preventDefault();
    scrollForReader(pixels);
  }
  function settle() {
    const left = changedAt + SETTLED_MILLISECONDS - performance.now();
    if (left > 0) {
      settling = setTimeout(settle, left);
      return;
    }
    scroller.removeEventListener("wheel", takeNotch);
    settling = undefined;
  }
  /** Notes when the runs last changed height, and answers whether they did now. */
  function noteHeights(entries: readonly ResizeObserverEntry[]): boolean {
    let changed = false;
    for (const { target, contentRect } of entries) {
      const before = heights.get(target);
      heights.set(target, contentRect.height);
      // The first size of a run is that of its drawing, no change.
      if (before !== undefined && Math.abs(contentRect.height - before) >= 1) changed = true;
    }
    if (!changed) return false;
    changedAt = performance.now();
    behind = true;
    if (settling !== undefined) return true;
    scroller.addEventListener("wheel", takeNotch, { passive: false });
    settling = setTimeout(settle, SETTLED_MILLISECONDS);
    return true;
  }

  const observer = new ResizeObserver((entries) => {
    const changed = noteHeights(entries);
    keepAnchor();
    if (changed) endBrowsersKey();
  });
  // A change of the transcript is laid out and put right in the task that made it, before the reader can scroll:
  // once the browser has laid out a list made lower while the reader is at its very top, it has taken the position
  // down to the new top, and how far the reader had scrolled from the old one is lost.
  new MutationObserver(() => {
    if (anchor) keepAnchor();
  }).observe(scroller, { childList: true, characterData: true, subtree: true });
  scroller.addEventListener("keydown", takeKey);
  // The reader's own wheel or pointer takes over from a key.
  for (const type of ["wheel", "pointerdown"])
    scroller.addEventListener(type, () => (browsersKey = undefined), { passive: true });
  scroller.addEventListener(
    "scroll",
    () => {
      if (scroller.scrollTop === kept) return;
      if (scroller.scrollTop !== mine) behind = false;
      readerMoved();
    },
    { passive: true },
  );
  watch = { observer, messages };
  watches.set(scroller, watch);
  return watch;
}

// A run laid out moves the others, which may bring more of them near the sight.
const MOST_ROUNDS = 8;

/** Keeps what is in sight in place while the runs of the message change height. */
export function useSightKept(message: RefObject<HTMLElement | null>, watched: boolean): void {
  useEffect(() => {
    const element = message.current;
    const scroller = watched && element ? reversedScroller(element) : null;
    if (!element || !scroller) return;
    const { observer, messages } = watchOf(scroller);
    const runs = [...element.children];
    messages.add(element);
    for (const run of runs) observer.observe(run);
    return () => {
      messages.delete(element);
      runs.forEach((run) => observer.unobserve(run));
    };
  }, [message, watched]);
}
