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
  /** The height that it is taken to have until it has been laid out, in em. */
  estimate: number;
};

// A line of a message's column holds about this many characters, and is 1.6em high; pieces are 0.65em apart.
const LINE_CHARACTERS = 90;
const LINE_EM = 1.6;
const GAP_EM = 0.65;

function estimatedLines(piece: string): number {
  let lines = 0;
  for (const line of piece.trimEnd().split("\n"))
    lines += Math.max(1, Math.ceil(line.length / LINE_CHARACTERS));
  return lines;
}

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
      run = { first: index, pieces: [], estimate: -GAP_EM };
      runs.push(run);
      characters = 0;
    }
    run.pieces.push(piece);
    run.estimate += estimatedLines(piece) * LINE_EM + GAP_EM;
    characters += piece.length;
  }
  return runs;
}
