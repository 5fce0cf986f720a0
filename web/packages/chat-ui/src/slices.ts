// The pieces of a long finished message that are not drawn yet are shown as their text at once, and parsed on the
// page's thread in short slices, yielding to the page between them. Parsing a megabyte of short paragraphs takes
// seconds; done in one task, it froze the page for as long.

/** The longest that a slice goes on parsing: it starts no piece once this much time has passed. */
export const SLICE_MILLISECONDS = 8;

export type Drawn<Tree> = { tree: Tree } | { failed: unknown };

type Options<Tree> = {
  parse: (source: string) => Tree;
  /** The most runs that a slice finishes, when drawing a run again costs more than parsing its pieces. */
  runsASlice?: number;
  /** Called after a slice with the runs whose pieces are now all parsed. */
  onParsed: (runs: number[]) => void;
  now?: () => number;
  /** Runs the next slice once the page has had its turn. */
  later?: (slice: () => void) => () => void;
};

// One slice runs at a time on the page, that of the message that asked last. Messages ask in the order of the page
// when they are drawn, so the one nearest the end goes first, and each slice of a message asks again at once, so
// that a message is parsed to its end before the one above it.
const waitingSlices: (() => void)[] = [];
let channel: MessageChannel | undefined;
let posted = false;

function runNextSlice() {
  posted = false;
  try {
    waitingSlices.pop()?.();
  } finally {
    // A slice that fails stops no other message's.
    postSlice();
  }
}

/** A message through a channel comes after the page's waiting tasks, without a timer's delay. */
function postSlice() {
  if (posted || waitingSlices.length === 0) return;
  if (!channel) {
    channel = new MessageChannel();
    channel.port1.onmessage = runNextSlice;
  }
  posted = true;
  channel.port2.postMessage(undefined);
}

/** Yields to the page, and to the slices that the messages below asked for since. */
function afterThePage(slice: () => void): () => void {
  waitingSlices.push(slice);
  postSlice();
  return () => {
    const index = waitingSlices.lastIndexOf(slice);
    if (index >= 0) waitingSlices.splice(index, 1);
  };
}

/** The parse of one message's pending pieces, by run, the runs nearest the end first. */
export class PieceSlicer<Tree> {
  private readonly drawn = new Map<string, Drawn<Tree>>();
  private readonly waiting = new Map<number, Set<string>>();
  private cancel: (() => void) | undefined;
  private stopped = false;

  constructor(private readonly options: Options<Tree>) {}

  private now(): number {
    return (this.options.now ?? (() => performance.now()))();
  }

  /** The drawing of a piece of a run, once it is parsed; until then it waits for a slice, and its run is drawn again then. */
  drawing(run: number, source: string): Drawn<Tree> | undefined {
    const known = this.drawn.get(source);
    if (!known) this.want(run, source);
    return known;
  }

  private parse(source: string): Drawn<Tree> {
    let drawing: Drawn<Tree>;
    try {
      drawing = { tree: this.options.parse(source) };
    } catch (failed) {
      drawing = { failed };
    }
    this.drawn.set(source, drawing);
    return drawing;
  }

  /** Holds a piece that was parsed elsewhere. */
  remember(source: string, tree: Tree): void {
    if (!this.drawn.has(source)) this.drawn.set(source, { tree });
  }

  /** Notes a piece of a run to be parsed. */
  want(run: number, source: string): void {
    if (this.drawn.has(source)) return;
    const pieces = this.waiting.get(run) ?? new Set();
    pieces.add(source);
    this.waiting.set(run, pieces);
  }

  get pending(): boolean {
    return this.waiting.size > 0;
  }

  /** Goes on parsing in slices until nothing waits, unless it already does. */
  start(): void {
    this.stopped = false;
    if (!this.cancel && this.pending) this.cancel = (this.options.later ?? afterThePage)(() => this.next());
  }

  /** Parses nothing more, as when the message leaves the page. */
  stop(): void {
    this.stopped = true;
    this.cancel?.();
    this.cancel = undefined;
  }

  private next(): void {
    this.cancel = undefined;
    if (this.stopped) return;
    const parsed = this.slice();
    if (parsed.length > 0) this.options.onParsed(parsed);
    this.start();
  }

  /** Parses pieces until the slice's time is up, and answers the runs that it finished. */
  slice(): number[] {
    const end = this.now() + SLICE_MILLISECONDS;
    const finished: number[] = [];
    const most = this.options.runsASlice ?? Infinity;
    while (this.waiting.size > 0 && this.now() < end && finished.length < most) {
      const run = Math.max(...this.waiting.keys());
      const pieces = this.waiting.get(run)!;
      const source = pieces.values().next().value!;
      pieces.delete(source);
      if (!this.drawn.has(source)) this.parse(source);
      if (pieces.size === 0) {
        this.waiting.delete(run);
        finished.push(run);
      }
    }
    return finished;
  }
}
