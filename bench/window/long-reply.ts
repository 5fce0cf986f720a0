// The reply and the thread that the conversation benchmarks share: in Chromium against the driver, and in the
// program's own window.

/** A question and an answer each. */
export const storedTurns = 500;
export const keys = 100;
/** Quicker than anybody types. */
export const keyGapMilliseconds = 20;
export const pieces = 3_000;
// Models send their pieces in small bursts.
const piecesABurst = 10;
const burstGapMilliseconds = 10;
export const lastWords = "That is all.";
export const streamQuestion = "Stream";

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * When the model last wrote the reply's last piece, on the wall clock (`Date.now()`), which the page shares, and when
 * it is due to, from its start.
 */
export const replyEnd = { writtenAt: 0, dueAt: 0 };
// The model awaits this right after it has written the piece before it.
const stampEnd = {
  then(done: () => void) {
    replyEnd.writtenAt = Date.now();
    done();
  },
} as unknown as Promise<unknown>;

/** About 95 KB of Markdown in 3,000 pieces: paragraphs, lists and now and then a block of code. */
export function replyPieces(): (string | Promise<unknown>)[] {
  const text: (string | Promise<unknown>)[] = [];
  const lastBurst = Math.floor((pieces - 2) / piecesABurst);
  replyEnd.dueAt = Date.now() + lastBurst * burstGapMilliseconds;
  for (let piece = 0; piece < pieces - 1; ++piece) {
    const line = piece % 40;
    if (line === 0) text.push(`\n\n## Part ${piece / 40 + 1}\n\n`);
    else if (line === 20)
      text.push("\n\n```ts\nconst total = items.reduce((sum, item) => sum + item);\n```\n\n");
    else if (line > 25 && line < 30) text.push(`\n- item ${piece}, with *a few* words\n`);
    else text.push(`word ${piece}, and some **more** text `);
    // Each wait ends a little after the one before: they all start as the model begins to answer.
    if (piece % piecesABurst === 0) text.push(pause((piece / piecesABurst) * burstGapMilliseconds));
  }
  text.push(` ${lastWords}`, stampEnd);
  return text;
}

/** The model of both benchmarks: the long reply to "Stream", a short answer to anything else. */
export function answer({ messages }: { messages: { role: string; content: unknown }[] }) {
  const question = String(messages.findLast(({ role }) => role === "user")?.content ?? "");
  return { text: question === streamQuestion ? replyPieces() : `Answer to ${question}` };
}
