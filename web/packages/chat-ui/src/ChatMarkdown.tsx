import {
  memo,
  use,
  useDeferredValue,
  useEffect,
  useLayoutEffect,
  useMemo,
  useReducer,
  useRef,
  type CSSProperties,
  type ReactElement,
  type ReactNode,
} from "react";
import { MessageContext } from "./context";
import { closeUnterminatedFence, splitBlocks } from "./fences";
import { parseCode, parseProse, parseTable, WrittenText } from "./long-pieces";
import { parse } from "./parse";
import { PlainTextFallback } from "./PlainTextFallback";
import { drawnEstimate, pieceEstimate, runsOf, writtenEstimate, type Run } from "./runs";
import { useSightKept } from "./sight";
import { PieceSlicer, SLICE_MILLISECONDS, type Drawn } from "./slices";
import { LONG_MESSAGE, ThreadContext } from "./thread";
import "./markdown.css";

type Props = {
  text: string;
  /** The text is still being written. */
  streaming?: boolean;
  /** Nothing can be followed, copied or loaded. */
  draft?: boolean;
};

/** Draws Markdown from an untrusted author: it runs nothing, and reaches the network only when the reader asks. */
export const ChatMarkdown = memo(function ChatMarkdown({
  text: given,
  streaming = false,
  draft = false,
}: Props) {
  // Much new text at once in a reply being written, such as one long piece, is drawn in the background, where React
  // yields between its pieces; the text drawn before stays until then. Finished text is drawn whole at once. The
  // page's background drawings are all done together, and begun again whenever anything else is drawn: those of a
  // thread's long replies held back each other, the running reply and the end of a reply, which stayed empty or cut
  // off for seconds.
  const deferred = useDeferredValue(given, streaming && given.length > MUCH_NEW_TEXT ? "" : given);
  const text = streaming && newLength(deferred, given) > MUCH_NEW_TEXT ? deferred : given;
  const blocks = useMemo(() => (streaming ? splitBlocks(text) : piecesOf(text)), [streaming, text]);
  const runs = useMemo(() => runsOf(blocks), [blocks]);
  // How much of the text was drawn while it was being written here, if it was. A reply that was written here keeps
  // the layout that it had while it was written. When much of it was held back until its end, such as while the
  // person typed, the rest is laid out only near the sight, and its pieces are shown as their text at first, even
  // those parsed before, and drawn parsed a run at a time: the browser takes longer to make the elements of tens of
  // thousands of characters of Markdown at once than to parse them.
  const written = useRef<{ length: number; pieces: number }>(undefined);
  if (streaming) written.current = { length: text.length, pieces: blocks.length };
  const heldBack =
    !streaming && written.current !== undefined && text.length - written.current.length > HELD_AT_END;
  const textFrom = heldBack ? written.current!.pieces : 0;
  // A long finished message, and each finished message of a long thread, shows the pieces not drawn before as their
  // text, and draws each run again once the pieces that it waits for are parsed. Whether the thread is long is
  // taken when the text is first drawn: a message drawn whole stays so as the thread grows.
  const thread = use(ThreadContext);
  const [, redraw] = useReducer((count: number) => count + 1, 0);
  const later = useMemo(() => {
    if (streaming || (text.length <= LONG_MESSAGE && !thread?.long && textFrom === 0)) return undefined;
    // The pieces that this drawing has time for, those nearest the end of the thread first, are parsed at once:
    // what is in sight, and a long line that is quick to parse.
    if (textFrom === 0) parseNearestTheEnd(thread?.long ? thread.takeNew() : [text]);
    const versions = new Map<number, number>();
    const slicer = new PieceSlicer<ReactElement>({
      parse: (source) => (textFrom > 0 && parsedPieces.get(source)) || draw(source, true).tree,
      runsASlice: textFrom > 0 ? 1 : Infinity,
      onParsed: (parsed) => {
        for (const run of parsed) versions.set(run, (versions.get(run) ?? 0) + 1);
        redraw();
      },
    });
    return { slicer, versions, textFrom };
  }, [streaming, text, thread, textFrom]);
  useEffect(() => later?.slicer.start());
  useEffect(() => () => later?.slicer.stop(), [later]);
  const drawn = useRef<HTMLDivElement>(null);
  useSightKept(drawn, later !== undefined);
  // The cursor is marked on the one element that carries it. A rule that found it from an attribute of the whole
  // message would make the browser restyle every element of a long reply when the attribute goes at its end.
  useLayoutEffect(() => {
    const carrier = streaming ? cursorCarrier(drawn.current) : null;
    carrier?.setAttribute("data-cursor", "");
    return () => carrier?.removeAttribute("data-cursor");
  });
  return (
    <div
      ref={drawn}
      className="chat-markdown"
      data-streaming={streaming || undefined}
      data-long={
        text.length > LONG_MESSAGE || heldBack || (later !== undefined && !written.current) || undefined
      }
    >
      {runs.map((run, index) => (
        // Only the last piece can still be open: the pieces before it are whole, and stay as they are drawn when
        // the reply ends.
        <BlockRun
          key={index}
          run={run}
          writing={streaming && index === runs.length - 1 ? blocks.length - 1 - run.first : -1}
          written={text.length <= LONG_MESSAGE && run.first + run.pieces.length <= textFrom}
          draft={draft}
          later={
            later && {
              slicer: later.slicer,
              run: index,
              version: later.versions.get(index) ?? 0,
              textFrom: later.textFrom,
            }
          }
        />
      ))}
    </div>
  );
});

const MUCH_NEW_TEXT = 16_000;
// Laying out this much new Markdown at once takes the browser tens of milliseconds without a graphics card.
const HELD_AT_END = 8_000;
const newLength = (drawn: string, text: string) =>
  text.startsWith(drawn) ? text.length - drawn.length : text.length;

// The pieces of the last long texts drawn, which a thread's first drawing cuts as well as each message.
const KEPT_CUTS = 64;
const cutTexts = new Map<string, string[]>();

function piecesOf(text: string): string[] {
  if (text.length < 10_000) return splitBlocks(text);
  const known = cutTexts.get(text);
  if (known) return known;
  const pieces = splitBlocks(text);
  cutTexts.set(text, pieces);
  if (cutTexts.size > KEPT_CUTS) cutTexts.delete(cutTexts.keys().next().value!);
  return pieces;
}

/**
 * Parses, in the drawing that begins now, what a slice's time allows of the pieces not drawn before, of texts given
 * from the last, each from its end up, looking no further than a long message's length from the end: what is in
 * sight at first. A piece begun is parsed to its end, so one long line of prose comes parsed, and the last piece is
 * parsed however long cutting the texts into pieces took.
 */
function parseNearestTheEnd(texts: readonly string[]) {
  const end = performance.now() + SLICE_MILLISECONDS;
  let parsedOne = false;
  let characters = 0;
  for (const text of texts) {
    if (characters >= LONG_MESSAGE) return;
    const pieces = piecesOf(text);
    for (let index = pieces.length - 1; index >= 0 && characters < LONG_MESSAGE; --index) {
      const source = pieces[index]!;
      characters += source.length;
      if (parsedPieces.has(source)) continue;
      if (parsedOne && performance.now() >= end) return;
      parsedOne = true;
      try {
        keep(source, draw(source, true).tree);
      } catch {
        // A piece that cannot be parsed is shown as its text once its slice has found so.
      }
    }
  }
}

/** The cursor stands after the last words, or on a line of its own after a block of another kind. */
function cursorCarrier(message: HTMLElement | null): Element | null {
  const last = message?.lastElementChild?.lastElementChild;
  if (last?.tagName !== "UL" && last?.tagName !== "OL") return last ?? null;
  const item = last.lastElementChild;
  return item?.tagName === "LI" ? item : null;
}

/**
 * Where the pieces of a run that are not drawn yet are parsed, and how often the run has been drawn since. From the
 * piece `textFrom` on, when it is not 0, pieces are shown as their text until the slicer has drawn them, even those
 * parsed before; the pieces before it are drawn as any other message's.
 */
type Later = { slicer: PieceSlicer<ReactElement>; run: number; version: number; textFrom: number };

// What was drawn without waiting stays as it is when its message ends, though pieces of it are no longer kept. What
// waited is drawn again once it is parsed, or when another parse takes over.
const sameLater = (before: Later | undefined, after: Later | undefined) =>
  !before || (before.slicer === after?.slicer && before.version === after.version);

/** `written`: the run was drawn whole while its message was written, and stays laid out as it was then. */
type RunProps = { run: Run; writing: number; written: boolean; draft: boolean; later?: Later };

/** A run of pieces, drawn again only when one of them changes. */
const BlockRun = memo(
  function BlockRun({ run, writing, written, draft, later }: RunProps) {
    // The pieces that wait for their parse stand together as one block of their text: a megabyte of short
    // paragraphs is then a few hundred elements to build and lay out, not tens of thousands.
    const drawn: ReactNode[] = [];
    // Until it is laid out, the run is as high as the blocks it is drawn as.
    const heights: number[] = [];
    let waiting: string[] = [];
    const showWaiting = () => {
      if (waiting.length === 0) return;
      heights.push(writtenEstimate(waiting));
      const text = waiting.map((piece) => piece.trimEnd()).join("\n\n");
      drawn.push(<WrittenText key={`text-${drawn.length}`} text={text} />);
      waiting = [];
    };
    for (const [index, piece] of run.pieces.entries()) {
      const pieceLater = later && run.first + index >= later.textFrom ? later : undefined;
      if (pieceLater && !laterDrawing(pieceLater, piece)) {
        waiting.push(piece);
        continue;
      }
      showWaiting();
      heights.push(pieceEstimate(piece));
      // The piece being written changes with every chunk, and is not worth keeping.
      drawn.push(
        <Block
          key={index}
          text={piece}
          streaming={index === writing}
          draft={draft}
          kept={index !== writing}
          later={pieceLater}
        />,
      );
    }
    showWaiting();
    return (
      <div
        className="chat-run"
        data-written={written || undefined}
        style={{ "--run-estimate": `${drawnEstimate(heights).toFixed(1)}em` } as CSSProperties}
      >
        {drawn}
      </div>
    );
  },
  (before, after) =>
    sameLater(before.later, after.later) &&
    before.writing === after.writing &&
    before.written === after.written &&
    before.draft === after.draft &&
    before.run.pieces.length === after.run.pieces.length &&
    before.run.pieces.every((piece, index) => piece === after.run.pieces[index]),
);

type BlockProps = Required<Props> & { kept: boolean; later: Later | undefined };

const Block = memo(
  function Block({ text, streaming, draft, kept, later }: BlockProps) {
    return (
      <MessageContext value={{ text, streaming, draft }}>
        <PlainTextFallback text={text}>
          <Parsed source={streaming ? closeUnterminatedFence(text) : text} kept={kept} later={later} />
        </PlainTextFallback>
      </MessageContext>
    );
  },
  (before, after) =>
    before.text === after.text &&
    before.streaming === after.streaming &&
    before.draft === after.draft &&
    before.kept === after.kept &&
    sameLater(before.later, after.later),
);

// The drawn pieces of recent messages, by their text. A streamed reply's pieces are drawn at once again when the
// stored reply takes its place; the oldest is dropped first.
const KEPT_PIECES = 2000;
const parsedPieces = new Map<string, ReactElement>();
// The piece being written, drawn again as it stands when a drawing is interrupted and started again, and when the
// piece is whole, unless it was shown unparsed.
let beingWritten: { source: string; tree: ReactElement; parsed: boolean } | undefined;

function keep(source: string, tree: ReactElement) {
  parsedPieces.delete(source);
  parsedPieces.set(source, tree);
  if (parsedPieces.size > KEPT_PIECES) parsedPieces.delete(parsedPieces.keys().next().value!);
}

/** Notes the piece being written as it was drawn: a cache for the next drawing, which nothing drawn reads. */
function noteWritten(piece: typeof beingWritten) {
  beingWritten = piece;
}

/**
 * The drawing of a piece of a message whose pieces are parsed later: kept from before, such as while the message was
 * written or by the first drawing of its thread, or parsed by its slices. Undefined until then.
 */
function laterDrawing(later: Later, source: string): Drawn<ReactElement> | undefined {
  const known = later.textFrom > 0 ? undefined : parsedPieces.get(source);
  if (!known) return later.slicer.drawing(later.run, source);
  // Held by the message as well, since the kept pieces of other messages may push it out before its run is drawn again.
  later.slicer.remember(source, known);
  return { tree: known };
}

function Parsed({ source, kept, later }: { source: string; kept: boolean; later?: Later }) {
  if (later) {
    const drawing = laterDrawing(later, source);
    if (!drawing) return <WrittenText text={source.trimEnd()} />;
    if ("failed" in drawing) throw drawing.failed;
    keep(source, drawing.tree);
    return drawing.tree;
  }
  const known = parsedPieces.get(source);
  if (known) {
    parsedPieces.delete(source);
    parsedPieces.set(source, known);
    return known;
  }
  const { tree, parsed } =
    beingWritten?.source === source && (beingWritten.parsed || !kept) ? beingWritten : draw(source, kept);
  if (kept) keep(source, tree);
  else noteWritten({ source, tree, parsed });
  return tree;
}

/**
 * Parses the whole pieces of a text being written that follow `from`, where a piece begins, into the drawn pieces
 * that are kept, until `deadline`: a drawing of them later only takes them. A piece is begun only if what it is
 * expected to cost ends by then; one that could not end in the whole time given is passed over, and left for the
 * drawing. Answers where the pieces not yet parsed or passed over begin. The last piece may still grow, and is left.
 */
export function prepareMarkdown(text: string, from: number, deadline: number): number {
  const given = deadline - performance.now();
  const pieces = splitBlocks(text.slice(from));
  let upTo = from;
  for (const piece of pieces.slice(0, -1)) {
    const expected = parsedPieces.has(piece) ? 0 : parseCost.expected(piece.length);
    if (expected > 0 && !(expected > given && given > 0)) {
      const begun = performance.now();
      if (begun + expected > deadline) break;
      try {
        keep(piece, draw(piece, true).tree);
      } catch {
        // It is parsed again when it is drawn, and falls back to its text there.
      }
      parseCost.note(piece.length, performance.now() - begun);
    }
    upTo += piece.length;
  }
  return upTo;
}

/**
 * What parsing a piece costs, by its length, from the pieces parsed ahead so far. The page's clock may tell whole
 * milliseconds only, too coarse for one piece: the cost is learned over the last tens of thousands of characters, and
 * starts at what a list's costs.
 */
const parseCost = {
  time: 4,
  characters: 1_000,
  expected(characters: number) {
    return (characters * this.time) / this.characters;
  },
  note(characters: number, time: number) {
    this.time += time;
    this.characters += characters;
    if (this.characters > 40_000) {
      this.time /= 2;
      this.characters /= 2;
    }
  },
};

// Parsing takes about a millisecond for each thousand characters of words, and a few for those of a list.
const LONG_WRITTEN = 12_000;

function draw(source: string, kept: boolean): { tree: ReactElement; parsed: boolean } {
  const tree = parseTable(source) ?? parseCode(source);
  if (tree) return { tree, parsed: true };
  // A long piece that no cut makes small would be parsed whole for each chunk. It is shown as it stands while it is
  // written, and parsed once it is whole.
  if (source.length <= LONG_WRITTEN) return { tree: parse(source), parsed: true };
  if (!kept) return { tree: <WrittenText text={source} />, parsed: false };
  return { tree: parseProse(source) ?? parse(source), parsed: true };
}
