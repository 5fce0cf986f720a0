// The words of a run's text, by which an anchor is found again once its run is drawn anew.

/** A word of a run's text, and how many times the same word stands in the run before it. */
export type Word = { text: string; before: number };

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
export function wordAt(run: Element, text: Text, offset: number): Word | undefined {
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

/** Where the word stands in the run as it is drawn now: its first letter. */
export function findWord(run: Element, { text, before }: Word): Range | undefined {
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
