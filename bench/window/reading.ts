// What a person reads, in the program's own window: how far it moves after the transcript is scrolled.

/**
 * How far what stood at the middle of the sight moved in the frames after a scroll: at most, at the end, and in how
 * many frames it was a pixel or more away.
 */
export type Move = { largest: number; last: number; frames: number };
export type Moves = { scrolled: Move; read: Move };

/** Scrolled up by `up` pixels, or to the middle run of the last reply; for 60 frames, or until that is parsed. */
export type Scroll = { up?: number; untilParsed?: boolean };

/**
 * Scrolls the transcript as `scroll` says, and answers how far what stood at the middle of the sight moved in the
 * first frame after, a run not laid out yet or a word, and how far the word there once that frame was laid out moved
 * in the frames after. A word drawn again, as when its run is parsed, is followed by the words before it in its
 * run. Where they stand is read in each frame after its layout and the page's own observers of size, as the frame is
 * painted.
 */
export async function moveOfWhatIsRead({ up, untilParsed = false }: Scroll): Promise<Moves> {
  const sight = document.querySelector<HTMLElement>("[aria-label=Transcript]")!;
  const reply = [...sight.querySelectorAll(".chat-markdown")].at(-1)!;
  if (up !== undefined) sight.scrollTop -= up;
  else {
    const runs = reply.querySelectorAll(".chat-run");
    runs[Math.floor(runs.length / 2)]!.scrollIntoView({ block: "start" });
  }
  const box = sight.getBoundingClientRect();
  const words = /[\p{L}\p{N}_]+/gu;
  const textsOf = (run: Element) => {
    const walker = document.createTreeWalker(run, NodeFilter.SHOW_TEXT);
    const texts: Text[] = [];
    for (let node = walker.nextNode(); node; node = walker.nextNode()) texts.push(node as Text);
    return texts;
  };
  /** The element at the middle of the sight, or the word there with the times it stands in its run before. */
  const middle = (): (() => DOMRect | undefined) => {
    const caret = document.caretRangeFromPoint(box.left + box.width / 2, box.top + box.height / 2)!;
    const node = caret.startContainer;
    const run = (node.nodeType === Node.TEXT_NODE ? node.parentElement : (node as Element))?.closest(
      ".chat-run",
    );
    const match =
      node.nodeType === Node.TEXT_NODE && run
        ? [...(node as Text).data.matchAll(words)].find(
            ({ index, 0: word }) => index + word.length > caret.startOffset,
          )
        : undefined;
    // Where no word follows in the text, such as after its last one, the element that holds it stands for it.
    const element = node.nodeType === Node.TEXT_NODE ? node.parentElement! : (node as Element);
    if (!match) return () => element.getBoundingClientRect();
    let before = 0;
    for (const text of textsOf(run!)) {
      const data = text === node ? text.data.slice(0, match.index) : text.data;
      before += [...data.matchAll(words)].filter(([word]) => word === match[0]).length;
      if (text === node) break;
    }
    return () => {
      let seen = 0;
      for (const text of textsOf(run!))
        for (const found of text.data.matchAll(words))
          if (found[0] === match[0] && seen++ === before) {
            const range = document.createRange();
            range.setStart(text, found.index);
            range.setEnd(text, found.index + 1);
            return range.getBoundingClientRect();
          }
      return undefined;
    };
  };
  const watch = (where: () => DOMRect | undefined) => {
    const landed = where()!.top;
    const move: Move = { largest: 0, last: 0, frames: 0 };
    return {
      move,
      look() {
        const now = where();
        if (!now) return;
        move.last = Math.abs(now.top - landed);
        move.largest = Math.max(move.largest, move.last);
        if (move.last >= 1) move.frames++;
      },
    };
  };
  const scrolled = watch(middle());
  let read: ReturnType<typeof watch> | undefined;
  // An observer made after the page's own is called after them, and one whose element changes size in every frame
  // is called in every frame.
  const probe = document.body.appendChild(document.createElement("div"));
  let frames = 0;
  const started = performance.now();
  await new Promise<void>((resolve) => {
    const observer = new ResizeObserver(() => {
      if (read) read.look();
      else {
        scrolled.look();
        read = watch(middle());
      }
      const over = untilParsed
        ? !reply.querySelector(".whitespace-pre-wrap") || performance.now() - started > 50_000
        : frames >= 60;
      if (over) {
        observer.disconnect();
        probe.remove();
        resolve();
      } else requestAnimationFrame(() => (probe.style.width = `${(++frames % 2) + 1}px`));
    });
    observer.observe(probe);
  });
  return { scrolled: scrolled.move, read: read!.move };
}
