// A long message is drawn as runs of its pieces. The browser keeps a little state for each element whose layout it
// puts off until it comes near the sight, and looks at all of them at every frame it draws: for a long report of
// short paragraphs that would be thousands of elements. It looks at a few hundred runs instead, each of which is
// quick to lay out when it comes into sight.

// A run ends once it holds this many characters or this many pieces, whichever comes first.
const RUN_CHARACTERS = 4_000;
const RUN_PIECES = 100;

export type Run = {
  /** The index of its first piece in the message. */
  first: number;
  pieces: string[];
};

// A line of a message's column holds about this many characters, and is 1.6em high; pieces are 0.65em apart.
const LINE_CHARACTERS = 90;
const LINE_EM = 1.6;
const GAP_EM = 0.65;

export const pieceEstimate = (piece: string) => estimatedLines(piece) * LINE_EM;

function estimatedLines(piece: string): number {
  let lines = 0;
  for (const line of piece.trimEnd().split("\n"))
    lines += Math.max(1, Math.ceil(line.length / LINE_CHARACTERS));
  return lines;
}

/** The height, in em, of pieces shown as one block of their text, each after a blank line. */
export function writtenEstimate(pieces: string[]): number {
  let lines = pieces.length - 1;
  for (const piece of pieces) lines += estimatedLines(piece);
  return lines * LINE_EM;
}

/** The height, in em, of a run whose pieces are drawn as blocks of `heights` em each, apart as pieces are. */
export const drawnEstimate = (heights: number[]) =>
  heights.reduce((total, height) => total + height + GAP_EM, -GAP_EM);

/**
 * Groups the pieces of a message into runs. A run is made of the pieces before it and its own alone, so the runs
 * before the last stay as they are while a streamed message grows.
 */
export function runsOf(pieces: string[]): Run[] {
  const runs: Run[] = [];
  let run: Run | undefined;
  let characters = 0;
  for (const [index, piece] of pieces.entries()) {
    if (!run || characters >= RUN_CHARACTERS || run.pieces.length >= RUN_PIECES) {
      run = { first: index, pieces: [] };
      runs.push(run);
      characters = 0;
    }
    run.pieces.push(piece);
    characters += piece.length;
  }
  return runs;
}
