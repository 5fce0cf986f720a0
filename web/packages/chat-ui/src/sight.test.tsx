import { render } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { scrollListForKey, useSightKept } from "./sight";

// jsdom lays nothing out. The page here is a reversed column 100 px high whose end is at its bottom: the runs of one
// message stand one above the other, the last at the end, each as high as `heights` says, and a word of a run stands
// a pixel lower for each character before it.

const SIGHT = { top: 0, left: 0, width: 100, height: 100 };
let heights: number[];
// How much higher a run is once it is laid out than it was assumed to be.
let laidOut = 0;
let scrollTop: number;
let observed: (entries?: Partial<ResizeObserverEntry>[]) => void;

// The scroll position at the very top of the list.
const lowest = () => SIGHT.height - heights.reduce((sum, height) => sum + height, 0);

const box = (top: number, height: number) =>
  ({ top, bottom: top + height, height, left: 0, right: 100, width: 100, x: 0, y: top }) as DOMRect;

function runBox(run: Element): DOMRect {
  const runs = [...run.parentElement!.children];
  const height = (index: number) => heights[index]! + (runs[index]!.hasAttribute("data-near") ? laidOut : 0);
  let bottom = SIGHT.height - scrollTop;
  for (let index = runs.length - 1; index > runs.indexOf(run); --index) bottom -= height(index);
  return box(bottom - height(runs.indexOf(run)), height(runs.indexOf(run)));
}

function boxOf(element: Element): DOMRect {
  if (element.matches("[role=log]")) return box(SIGHT.top, SIGHT.height);
  if (element.classList.contains("chat-run")) return runBox(element);
  // An element in a run fills it.
  const run = element.closest(".chat-run");
  if (run) return runBox(run);
  const runs = [...element.querySelectorAll(".chat-run")];
  const first = runBox(runs[0]!);
  return box(first.top, runBox(runs.at(-1)!).bottom - first.top);
}

function Message({ runs, long }: { runs: string[]; long?: boolean }) {
  const message = useRef<HTMLDivElement>(null);
  useSightKept(message, true);
  return (
    <div ref={message} className="chat-markdown" data-long={long || undefined}>
      {runs.map((text, index) => (
        <div key={index} className="chat-run">
          {text}
        </div>
      ))}
    </div>
  );
}

/** Draws the message scrolled away from its end, and answers what stands at the middle of the sight. */
function drawScrolled(runs: string[], at: number, long = false) {
  scrollTop = at;
  const page = (runs: string[]) => (
    <div role="log" style={{ overflowY: "auto", display: "flex", flexDirection: "column-reverse" }}>
      <Message runs={runs} long={long} />
    </div>
  );
  const { container, rerender } = render(page(runs));
  const scroller = container.firstElementChild as HTMLElement;
  Object.defineProperty(scroller, "scrollTop", {
    get: () => scrollTop,
    set: (value: number) => void (scrollTop = Math.max(lowest(), Math.min(0, Math.round(value)))),
  });
  scroller.scrollBy = (({ top }: ScrollToOptions) =>
    void (scroller.scrollTop += top!)) as typeof scroller.scrollBy;
  Object.defineProperty(scroller, "clientHeight", { get: () => SIGHT.height });
  Object.defineProperty(scroller, "scrollHeight", { get: () => SIGHT.height - lowest() });
  scroller.dispatchEvent(new Event("scroll"));
  const middle = () => {
    const range = document.caretRangeFromPoint(50, SIGHT.height / 2)!;
    return range.getBoundingClientRect().top;
  };
  const wordInMiddle = () => {
    const { startContainer, startOffset } = document.caretRangeFromPoint(50, SIGHT.height / 2)!;
    const text = startContainer.textContent!;
    return text.slice(text.lastIndexOf(" ", startOffset) + 1).split(" ")[0];
  };
  return {
    scroller,
    runs: [...container.querySelectorAll(".chat-run")],
    middle,
    wordInMiddle,
    redraw: (runs: string[]) => rerender(page(runs)),
  };
}

beforeEach(() => {
  laidOut = 0;
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
    return boxOf(this);
  });
  // The character of a run's text at a point, or the run itself when it holds no text.
  document.caretRangeFromPoint = (_x: number, y: number) => {
    const range = document.createRange();
    const run = [...document.querySelectorAll(".chat-run")].find((run) => {
      const { top, bottom } = runBox(run);
      return y >= top && y < bottom;
    })!;
    const text = run.firstChild;
    if (text?.nodeType === Node.TEXT_NODE) range.setStart(text, Math.floor(y - runBox(run).top));
    else range.setStart(run, 0);
    return range;
  };
  Range.prototype.getBoundingClientRect = function (this: Range) {
    const node = this.startContainer;
    if (node.nodeType !== Node.TEXT_NODE) return boxOf(node as Element);
    return box(runBox(node.parentElement!).top + this.startOffset, 1);
  };
  globalThis.ResizeObserver = class {
    constructor(callback: (entries: Partial<ResizeObserverEntry>[]) => void) {
      observed = (entries = []) => callback(entries);
    }
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});

afterEach(() => {
  delete (document as { caretRangeFromPoint?: unknown }).caretRangeFromPoint;
});

const words = "w".repeat(400);

it.each([
  ["a run below the sight", 2],
  // The run read reaches above the sight, as nearly every run does in a low panel.
  ["the run read, which reaches above the sight, below the word", 1],
  ["a run above the sight", 0],
])("keeps the word read where it stands when %s grows", (_, grown) => {
  heights = [300, 300, 300];
  // The middle of the sight is 150 px into the middle run, whose top is above the sight.
  const { middle } = drawScrolled([words, words, words], -400);
  const before = middle();
  const word = document.caretRangeFromPoint(50, 50)!.startOffset;
  heights[grown]! += 40;
  observed();
  expect(middle()).toBe(before);
  expect(document.caretRangeFromPoint(50, 50)!.startOffset).toBe(word);
});

it("lays out the runs near the sight before the frame is painted, and keeps what they moved", () => {
  // Each run is 60 px higher once laid out than was assumed; none holds a word laid out yet.
  heights = [200, 200, 200, 200, 200, 200];
  laidOut = 60;
  // The middle of the sight is 100 px into the third run.
  const { runs } = drawScrolled(["", "", "", "", "", ""], -650);
  expect(runs.map((run) => run.hasAttribute("data-near"))).toEqual([false, true, true, true, false, false]);
  expect(runs[2]!.getBoundingClientRect().top).toBe(-50);
  // They are let go once the reader has gone back to the end, where what the browser lays out moves nothing in sight.
  scrollTop = 0;
  runs[0]!.parentElement!.parentElement!.dispatchEvent(new Event("scroll"));
  expect(runs.map((run) => run.hasAttribute("data-near"))).toEqual([
    false,
    false,
    false,
    false,
    false,
    false,
  ]);
});

it("finds the word read again once its run is drawn anew, parsed", () => {
  heights = [300, 300, 300];
  const written = Array.from({ length: 80 }, (_, index) => `w${index}`).join(" ");
  // The middle of the sight is 150 px into the middle run, at a word of its text.
  const { wordInMiddle, redraw } = drawScrolled([words, `## ${written}`, words], -400);
  const read = wordInMiddle();
  // Parsed, the run lost its marks and is lower.
  heights[1] = 260;
  redraw([words, written, words]);
  observed();
  expect(wordInMiddle()).toBe(read);
});

it("lets a box in a run that scrolls itself scroll while a run changes height", () => {
  heights = [300, 300, 300];
  const { scroller, runs } = drawScrolled([words, "", words], -400);
  // The middle run is a box that scrolls its own text, such as a long table: the middle of the sight is 150 px into
  // its text, less as far as the box is scrolled.
  const inner = runs[1]!.appendChild(document.createElement("div"));
  inner.style.overflowY = "auto";
  const text = inner.appendChild(document.createTextNode(words));
  let scrolled = 0;
  const textAt = (y: number) => Math.floor(y - runBox(runs[1]!).top + scrolled);
  const caretAt = document.caretRangeFromPoint;
  document.caretRangeFromPoint = (x: number, y: number) => {
    const range = caretAt(x, y)!;
    if (range.startContainer === runs[1]) range.setStart(text, textAt(y));
    return range;
  };
  const rangeBox = Range.prototype.getBoundingClientRect;
  Range.prototype.getBoundingClientRect = function (this: Range) {
    if (this.startContainer !== text) return rangeBox.call(this);
    return box(runBox(runs[1]!).top + this.startOffset - scrolled, 1);
  };
  try {
    scroller.dispatchEvent(new Event("scroll"));
    // The reader scrolls the box, which tells the list nothing, and then a run below the sight is parsed lower: the
    // list follows the box, not what stands in it.
    scrolled = 40;
    heights[2]! -= 100;
    observed();
    expect(scrollTop).toBe(-300);
    expect(textAt(50)).toBe(190);
  } finally {
    Range.prototype.getBoundingClientRect = rangeBox;
  }
});

it("leaves the end in place at the end", () => {
  heights = [300, 300, 300];
  drawScrolled([words, words, words], 0);
  heights[2]! += 40;
  observed();
  expect(scrollTop).toBe(0);
});

it.each([
  // The reader's scroll toward the end is not handled yet when a run below the sight grows.
  ["the reader scrolls toward the end", () => void (scrollTop += 30), () => void (heights[2]! += 40), -810],
  // At the very top, a run below the sight is parsed and lower: the browser takes the position down to the new top,
  // and the reader 30 px below the old top stays 30 px below the new one.
  [
    "the position is taken to the new top",
    () => {
      scrollTop += 30;
      document.querySelector("[role=log]")!.dispatchEvent(new Event("scroll"));
    },
    () => {
      heights[2]! -= 100;
      scrollTop = Math.max(scrollTop, lowest());
    },
    -670,
  ],
])("lets the reader's scroll stand when %s while a run changes height", (_, scroll, change, kept) => {
  heights = [300, 300, 300];
  drawScrolled([words, words, words], lowest());
  const word = document.caretRangeFromPoint(50, 50)!.startOffset;
  scroll();
  change();
  observed();
  expect(scrollTop).toBe(kept);
  // The word at the middle is the one 30 px further into the text.
  expect(document.caretRangeFromPoint(50, 50)!.startOffset).toBe(word + 30);
});

/**
 * Three runs of 300 px scrolled to where `from` says; when `changing`, the last is parsed 100 px lower, and the browser takes the
 * position down to the new top if it was beyond it.
 */
function drawChanging(from: () => number, changing: boolean, long?: boolean) {
  heights = [300, 300, 300];
  const drawn = drawScrolled([words, words, words], from(), long);
  // The browser reports the size of each run when it is first observed, and again whenever it changes.
  const resized = () => observed(drawn.runs.map((target) => ({ target, contentRect: runBox(target) })));
  resized();
  if (changing) {
    heights[2]! -= 100;
    scrollTop = Math.max(scrollTop, lowest());
    resized();
  }
  return drawn;
}

// Ctrl and the wheel scroll in this window, as the wheel alone does; they do not zoom.
describe.each([false, true])("with Ctrl held: %s", (ctrlKey) => {
  it.each([
    // At the very top, a run below the sight is parsed lower and the browser takes the position down to the new top.
    // The browser's smooth scroll of the notch would aim at a place beyond that top.
    [
      "in pixels while the runs change height scrolls the list at once",
      lowest,
      true,
      53,
      WheelEvent.DOM_DELTA_PIXEL,
      -647,
      true,
    ],
    [
      "in lines while the runs change height scrolls the list at once by as many lines",
      lowest,
      true,
      3,
      WheelEvent.DOM_DELTA_LINE,
      -580,
      true,
    ],
    [
      "while the runs keep their height is left to the browser",
      lowest,
      false,
      53,
      WheelEvent.DOM_DELTA_PIXEL,
      -800,
      false,
    ],
    // At the end, a run above the sight is parsed lower: the notch would aim beyond the end.
    [
      "up from the end while the runs change height scrolls the list at once",
      () => 0,
      true,
      -53,
      WheelEvent.DOM_DELTA_PIXEL,
      -53,
      true,
    ],
    ["down at the end is left to the browser", () => 0, true, 53, WheelEvent.DOM_DELTA_PIXEL, 0, false],
  ])("a wheel notch %s", (_, from, changing, deltaY, deltaMode, scrolled, taken) => {
    const { scroller, runs } = drawChanging(from, changing);
    const notch = new WheelEvent("wheel", { deltaY, deltaMode, ctrlKey, bubbles: true, cancelable: true });
    runs[1]!.dispatchEvent(notch);
    expect(notch.defaultPrevented).toBe(taken);
    expect(scroller.scrollTop).toBe(scrolled);
  });
});

it.each([
  // From the end, a run above the sight is parsed lower: the browser's smooth scroll would aim beyond the end.
  [
    "PageUp from the end while the runs change height scrolls the list at once by four fifths of the sight",
    () => 0,
    true,
    "PageUp",
    "list",
    -80,
    true,
  ],
  [
    "Down at the very top while the runs change height scrolls the list at once by a line step",
    lowest,
    true,
    "ArrowDown",
    "list",
    -678,
    true,
  ],
  [
    "End at the very top while the runs change height takes the list to its end",
    lowest,
    true,
    "End",
    "list",
    0,
    true,
  ],
  [
    "PageUp while the runs keep their height is left to the browser",
    () => 0,
    false,
    "PageUp",
    "list",
    0,
    false,
  ],
  ["PageUp typed into a field in the list is left to it", () => 0, true, "PageUp", "field", 0, false],
  // The runs of a long message keep their estimated heights until they come near the sight, which they do during
  // the browser's smooth scroll of the key, and move where it ends.
  [
    "PageUp over a long message whose runs were not laid out yet scrolls the list at once",
    () => 0,
    false,
    "PageUp",
    "long",
    -80,
    true,
  ],
  [
    "PageUp over a long message whose runs around the sight are laid out is left to the browser",
    () => -400,
    false,
    "PageUp",
    "long",
    -400,
    false,
  ],
])("a key: %s", (_, from, changing, key, into, scrolled, taken) => {
  const { scroller, runs } = drawChanging(from, changing, into === "long");
  const field = runs[1]!.appendChild(document.createElement("textarea"));
  const press = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
  (into === "field" ? field : scroller).dispatchEvent(press);
  expect(press.defaultPrevented).toBe(taken);
  expect(scroller.scrollTop).toBe(scrolled);
});

// The browser scrolls the list for no key pressed outside it, such as in the field under a thread.
it.each([
  ["PageUp at the end", () => 0, "PageUp", -80, true],
  ["Home", () => -400, "Home", -800, true],
  ["End at the end, which the list cannot follow", () => 0, "End", 0, false],
  ["a key that scrolls nothing", () => -400, "a", -400, false],
])("a key pressed outside the list: %s", (_, from, key, scrolled, taken) => {
  const { scroller } = drawChanging(from, false);
  const press = new KeyboardEvent("keydown", { key, cancelable: true });
  expect(scrollListForKey(scroller, press)).toBe(taken);
  expect(press.defaultPrevented).toBe(taken);
  expect(scroller.scrollTop).toBe(scrolled);
});

it("takes the reader at once to where a key of the browser's went when a run changes height on the way", () => {
  heights = [300, 300, 300];
  const { scroller, runs } = drawScrolled([words + words, words, words], -400);
  const resized = () => observed(runs.map((target) => ({ target, contentRect: runBox(target) })));
  resized();
  const press = new KeyboardEvent("keydown", { key: "PageUp", bubbles: true, cancelable: true });
  scroller.dispatchEvent(press);
  expect(press.defaultPrevented).toBe(false);
  // On the way, the run above the sight is laid out 200 px higher, and the browser's scroll, which goes to a place
  // counted from the top, takes the reader as much further.
  scrollTop = -420;
  scroller.dispatchEvent(new Event("scroll"));
  heights[0]! += 200;
  scrollTop -= 200;
  resized();
  expect(scroller.scrollTop).toBe(-480);
});

it("takes the keys once the runs have changed height, until the browser has scrolled the list itself", () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
  try {
    heights = [300, 300, 300];
    const { scroller, runs } = drawScrolled([words, words, words], -400);
    const resized = () => observed(runs.map((target) => ({ target, contentRect: runBox(target) })));
    resized();
    heights[0]! += 100;
    resized();
    // Long after, the browser's smooth scroll of a key would still start from where the list stood before.
    vi.advanceTimersByTime(5_000);
    const press = () => {
      const event = new KeyboardEvent("keydown", { key: "ArrowUp", bubbles: true, cancelable: true });
      scroller.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(press()).toBe(true);
    expect(scroller.scrollTop).toBe(-422);
    scrollTop = -450;
    scroller.dispatchEvent(new Event("scroll"));
    expect(press()).toBe(false);
  } finally {
    vi.useRealTimers();
  }
});

it.each([
  ["a run below where the reader went is parsed higher", 2, true, -440],
  // What is read is looked for at the same share of its run's height: its middle.
  ["the run read is parsed higher", 1, true, -420],
  ["a run above where the reader went is parsed higher", 0, true, -400],
  // At the end, the change moved nothing in sight, and the reader scrolled from what it showed.
  ["a run below was parsed higher before the reader left the end", 2, false, -400],
])(
  "keeps what the reader scrolled to from the end when %s, before the scroll's event",
  async (_, parsed, afterScroll, kept) => {
    heights = [300, 300, 300];
    const { scroller, runs } = drawScrolled([words, words, words], 0);
    observed(runs.map((target) => ({ target, contentRect: runBox(target) })));
    // The reader scrolls 400 px up from the end, and a slice of a parse, a task of its own, draws a run anew, 40 px
    // higher, before the scroll's event comes with the next frame.
    const parse = async () => {
      runs[parsed]!.textContent = words;
      heights[parsed]! += 40;
      await new Promise((resolve) => setTimeout(resolve));
    };
    if (!afterScroll) await parse();
    scrollTop = -400;
    if (afterScroll) await parse();
    scroller.dispatchEvent(new Event("scroll"));
    expect(scrollTop).toBe(kept);
  },
);
