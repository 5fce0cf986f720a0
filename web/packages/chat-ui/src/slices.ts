// The pieces of a long finished message that are not drawn yet are shown as their text at once, and parsed on the
// page's thread in short slices, yielding to the page between them. Parsing a megabyte of short paragraphs takes
// seconds; done in one task, it froze the page for as long.

/** The longest that a slice goes on parsing: it starts no piece once this much time has passed. */
export const SLICE_MILLISECONDS = 8;

export type Drawn<Tree> = { tree: Tree } | { failed: unknown };

type Options<Tree> = {
  parse: (source: string) => Tree;
  /** Whether a drawing of the message parses pieces itself while it has time; by default it does. */
  parsesWhileDrawing?: boolean;
  /** The most runs that a slice finishes, when drawing a run again costs more than parsing its pieces. */
  runsASlice?: number;
  /** Called after a slice with the runs whose pieces are now all parsed. */
  onParsed: (runs: number[]) => void;
  now?: () => number;
  /** Runs the next slice once the page has had its turn. */
  later?: (slice: () => void) => () => void;
};

/** Yields to the page: a message through a channel comes after the page's waiting tasks, without a timer's delay. */
function afterThePage(slice: () => void): () => void {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    channel.port1.close();
    slice();
  };
  channel.port2.postMessage(undefined);
  return () => channel.port1.close();
}

/** The parse of one message's pending pieces, by run, the runs nearest the end first. */
export class PieceSlicer<Tree> {
  private readonly drawn = new Map<string, Drawn<Tree>>();
  private readonly waiting = new Map<number, Set<string>>();
  private cancel: (() => void) | undefined;
  private stopped = false;
  private drawingEnds = 0;

  constructor(private readonly options: Options<Tree>) {}

  private now(): number {
    return (this.options.now ?? (() => performance.now()))();
  }

  /** Gives the drawing of the message that begins now a slice's time to parse pieces itself. */
  beginDrawing(): void {
    if (this.options.parsesWhileDrawing ?? true) this.drawingEnds = this.now() + SLICE_MILLISECONDS;
  }

  /**
   * The drawing of a piece of a run: parsed before, or now while the message's drawing has time left. Otherwise it
   * is parsed in a later slice, and its run drawn again then.
   */
  drawing(run: number, source: string): Drawn<Tree> | undefined {
    const known = this.drawn.get(source);
    if (known || this.now() >= this.drawingEnds) {
      if (!known) this.want(run, source);
      return known;
    }
    return this.parse(source);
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
