// The anchor: what stands at the middle of the sight, how the list's scroll moves it, and how far the layout did.
import { findWord, wordAt, type Word } from "./words";

/**
 * What stands at the middle of the sight: a word when it is laid out, else the element there, such as a run not laid
 * out yet. `outer` is the element around it that outlives a drawing of its run again, such as the run itself when
 * its pieces are parsed in place of their text, with where the anchor stood in it.
 */
export type Anchor = {
  at: Range | Element;
  top: number;
  outer: { element: Element; top: number; height: number; word?: Word } | undefined;
  /** The scroll position, and the list's height, when it was taken. */
  scrolled: number;
  scrollHeight: number;
};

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

/** What the anchor holds, the element that holds it, and the word it is when it is one. */
type Held = { at: Range | Element; inner: Element | null; word?: Word };

/**
 * The first letter of the word at `offset`, or of the next one, such as after the end of a line: a word is found
 * again once its run is drawn anew. Else the letter itself, and a letter without a box of its own is found by the
 * element that holds it.
 */
function letterAt(node: Text, offset: number): Held {
  const inner = node.parentElement;
  const run = inner?.closest(".chat-run");
  const word = run ? wordAt(run, node, offset) : undefined;
  let at: Range | Element | undefined = word && run ? findWord(run, word) : undefined;
  if (!at) {
    const letter = Math.max(0, Math.min(offset, (node.textContent?.length ?? 1) - 1));
    at = document.createRange();
    at.setStart(node, letter);
    at.setEnd(node, Math.min(letter + 1, node.textContent?.length ?? 0));
  }
  if (at.getBoundingClientRect().height === 0 && inner) at = inner;
  return { at, inner, word };
}

function heldAt(node: Node, offset: number, scroller: HTMLElement): Held {
  // What is read inside a box that scrolls itself is anchored by the box, which its own scroll does not move.
  const box = boxAround(node, scroller);
  if (box) return { at: box, inner: box };
  if (node.nodeType === Node.TEXT_NODE) return letterAt(node as Text, offset);
  // Between two elements, such as in the gap between two runs, the anchor is the one below, whose top is there.
  const below = (node as Element).closest(".chat-run") ? null : node.childNodes[offset];
  const inner = below?.nodeType === Node.ELEMENT_NODE ? (below as Element) : (node as Element);
  return { at: inner, inner };
}

function anchorIn(scroller: HTMLElement): Anchor | undefined {
  const sight = scroller.getBoundingClientRect();
  const caret = caretAt(sight.left + sight.width / 2, sight.top + sight.height / 2);
  const node = caret?.startContainer;
  if (!node || !scroller.contains(node) || node === scroller) return undefined;
  const { at, inner, word } = heldAt(node, caret.startOffset, scroller);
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

/** The anchor of what stands in sight now; none at the end, which stays in place by itself. */
export const anchorNow = (scroller: HTMLElement): Anchor | undefined =>
  scroller.scrollTop === 0 ? undefined : anchorIn(scroller);

/**
 * Moves the anchor by as much as the list was scrolled since it was taken, so that only what the layout moved is put
 * right and the reader's own scroll stands: it may come before its event does, while the runs change height. A list
 * made lower while it is at its very top is taken down to its new top by the browser; that scroll is the layout's
 * move, and it is put right.
 */
export function followScroll(anchor: Anchor, scroller: HTMLElement) {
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
export function anchorMove({ at, top, outer }: Anchor): number | undefined {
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
