const FENCE = /^ {0,3}(`{3,}|~{3,})(.*)$/;

/** Closes, for display, a code block whose end has not been streamed yet. */
export function closeUnterminatedFence(text: string): string {
  let open: string | undefined;
  for (const line of text.split(/\r?\n/)) {
    const [, fence, rest = ""] = FENCE.exec(line) ?? [];
    if (!fence) continue;
    if (!open) open = fence;
    else if (fence.startsWith(open) && !rest.trim()) open = undefined;
  }
  return open ? `${text}\n${open}` : text;
}

/** Whether the source text of a fenced block ends with its closing fence. */
export function isFenceComplete(block: string): boolean {
  const opening = /^(?:`{3,}|~{3,})/.exec(block)?.[0];
  const lastBreak = block.lastIndexOf("\n");
  if (!opening || lastBreak < 0) return false;
  const closing = /^[> \t]*(`{3,}|~{3,})[ \t]*$/.exec(block.slice(lastBreak + 1))?.[1];
  return closing?.startsWith(opening) ?? false;
}

export function isMermaidFence(info: string): boolean {
  return /^\s*mermaid(?:\s|$)/i.test(info);
}

// After a blank line, a line at the margin that is not a list item starts a block of its own, unless it stands in
// a fenced block or in raw HTML that runs to a mark of its own. Definitions, which other blocks refer to, reach across
// blank lines, so a text that holds one is not cut; what a fenced block at the margin holds is code, and counts for
// nothing. A fenced block that is indented may stand in a list item, which a later line at the margin ends, and its
// lines are looked at. Raw HTML within a list item or a quotation ends with it, and needs no care.
const LIST_ITEM = /^(?:[-*+]|\d{1,9}[.)])(?:[ \t]|$)/;
const DEFINITION = /^ {0,3}\[[^\]\n]+\]:/;
// The kinds of raw HTML that run until a closing mark of their own, blank lines included, each with its mark. Any
// other HTML block ends at a blank line, as a paragraph does.
const HTML_TO_MARK: [RegExp, RegExp][] = [
  [/^ {0,3}<(?:script|pre|style|textarea)(?:[\s>]|$)/i, /<\/(?:script|pre|style|textarea)>/i],
  [/^ {0,3}<!--/, /-->/],
  [/^ {0,3}<\?/, /\?>/],
  [/^ {0,3}<![a-z]/i, />/],
  [/^ {0,3}<!\[CDATA\[/, /\]\]>/],
];

/** The closing mark of raw HTML that the line opens and leaves open; the mark is looked for after the opening. */
function openedHtml(line: string): RegExp | undefined {
  for (const [opening, mark] of HTML_TO_MARK) {
    const opened = opening.exec(line);
    if (opened) return mark.test(line.slice(opened[0].length)) ? undefined : mark;
  }
  return undefined;
}

/**
 * Cuts Markdown into pieces that are drawn alike one by one and all together, so that a streamed reply draws again
 * only its last piece. Each piece ends with the blank lines that follow it.
 */
export function splitBlocks(text: string): string[] {
  const blocks: string[] = [];
  let start = 0;
  let open: string | undefined;
  let openAtMargin = false;
  let afterBlank = false;
  // The closing mark of the raw HTML being read: no cut comes before it, and no fence is looked for.
  let htmlEnd: RegExp | undefined;
  for (const [line, at] of linesOf(text)) {
    const blank = line.trim() === "";
    const inCode = open && openAtMargin;
    if (htmlEnd) {
      if (htmlEnd.test(line)) htmlEnd = undefined;
    } else if (!inCode && DEFINITION.test(line)) {
      return [text];
    } else {
      if (!open && afterBlank && !blank && !/^\s/.test(line) && !LIST_ITEM.test(line)) {
        blocks.push(text.slice(start, at));
        start = at;
      }
      if (!inCode) htmlEnd = openedHtml(line);
      const [, fence, rest = ""] = htmlEnd ? [] : (FENCE.exec(line) ?? []);
      // The info text of a block fenced with backticks holds no backtick: such a line is code within a paragraph.
      if (fence && !open && !(fence.startsWith("`") && rest.includes("`"))) {
        open = fence;
        openAtMargin = line.startsWith(fence);
      } else if (fence && open && fence.startsWith(open) && !rest.trim()) open = undefined;
    }
    afterBlank = !open && !htmlEnd && blank;
  }
  blocks.push(text.slice(start));
  return blocks;
}

/** Each line without its line end, and where it starts. */
function* linesOf(text: string): Generator<[string, number]> {
  for (let at = 0; ;) {
    const end = text.indexOf("\n", at);
    const lineEnd = end < 0 ? text.length : end;
    yield [text.slice(at, text[lineEnd - 1] === "\r" ? lineEnd - 1 : lineEnd), at];
    if (end < 0) return;
    at = end + 1;
  }
}

/**
 * How much of a streamed text to draw next, after `drawn`: whole pieces, as many as fit within `limit` characters
 * more, and at least one. Since the pieces are drawn alike one by one and all together, a long way to catch up is
 * made in steps that each end soon.
 */
export function nextDrawnText(drawn: string, text: string, limit: number): string {
  if (text.length - drawn.length <= limit || !text.startsWith(drawn)) return text;
  let end = 0;
  for (const block of splitBlocks(text)) {
    if (end > drawn.length && end + block.length > drawn.length + limit) break;
    end += block.length;
  }
  return text.slice(0, end);
}

const TABLE_LINE = /^\|[^\n]*\n?$/;
const TABLE_DELIMITER_LINE = /^\|?[ \t]*:?-+:?[ \t]*(?:\|[ \t]*:?-+:?[ \t]*)*\|?[ \t]*\r?\n?$/;

/**
 * A piece that is one table, as its head (the header and the row of dashes) and its rows in runs of `rowsARun`, the
 * last of them with the blank lines after it: undefined for anything else, and for a table of one run. Each row of
 * a table is read alone, so that the head with any run draws those rows as the whole table draws them. Only lines
 * that begin with a bar are taken: no other block begins with one, so none of them ends the table.
 */
export function tableRuns(piece: string, rowsARun: number): { head: string; runs: string[] } | undefined {
  if (piece[0] !== "|" || piece.length < rowsARun * 2) return undefined;
  const lines = piece.match(/[^\n]*(?:\n|$)/g)!;
  if (!TABLE_DELIMITER_LINE.test(lines[1] ?? "")) return undefined;
  let end = 2;
  while (end < lines.length && TABLE_LINE.test(lines[end]!)) ++end;
  if (lines.slice(end).some((line) => line.trim() !== "") || end - 2 <= rowsARun) return undefined;
  const runs: string[] = [];
  for (let row = 2; row < end; row += rowsARun) runs.push(lines.slice(row, row + rowsARun).join(""));
  runs[runs.length - 1] += lines.slice(end).join("");
  return { head: lines[0]! + lines[1]!, runs };
}

/**
 * A piece that is one block of code fenced at the margin and closed, with nothing but blank lines after it: the
 * language and the code, as Markdown reads them; undefined for anything else. Such a block holds its lines as they
 * stand, so nothing in it needs parsing. Escapes and references in the info text, and the characters that Markdown
 * replaces, are left to the parser.
 */
export function fencedCode(piece: string): { language: string; code: string; end: number } | undefined {
  const opening = /^(`{3,}|~{3,})([^\n]*)\n/.exec(piece);
  if (!opening || /[\r\0]/.test(piece)) return undefined;
  const [first, fence, info] = opening as unknown as [string, string, string];
  if (/[\\&]/.test(info) || (fence[0] === "`" && info.includes("`"))) return undefined;
  const end = piece.trimEnd().length;
  const lastBreak = piece.lastIndexOf("\n", end - 1);
  const closing = new RegExp(`^ {0,3}${fence[0]}{${fence.length},}[ \\t]*$`, "m");
  if (lastBreak < first.length - 1 || !closing.test(piece.slice(lastBreak + 1, end))) return undefined;
  const code = piece.slice(first.length, Math.max(first.length, lastBreak));
  if (closing.test(code)) return undefined;
  return { language: info.trim().split(/[ \t]/)[0]!, code, end };
}

// Words and the punctuation of prose, beginning with a letter: nothing that begins a block or a span of Markdown, an
// escape, a reference or an address that would be linked.
const PROSE_LINE = /^\p{L}[\p{L}\p{N} ,.;:?!'"()%/-]*$/u;

/**
 * The text of a piece that is one paragraph of plain prose, which Markdown draws as it stands; undefined for any
 * other piece. A line that ends in a space is not taken, since two of them break the line.
 */
export function plainParagraph(piece: string): string | undefined {
  const text = piece.trimEnd();
  if (/:\/\/|www\./i.test(text)) return undefined;
  const lines = text.split("\n");
  const plain = lines.every(
    (line, index) => PROSE_LINE.test(line) && (index === lines.length - 1 || !/ $/.test(line)),
  );
  return plain ? text : undefined;
}

// A table's row of dashes, with at least one bar, and the opening of a diagram, at any depth of lists and quotes.
const TABLE_DELIMITER_ROW = /^[ \t>]*(?=[^\n]*\|)\|?[ \t]*:?-+:?[ \t]*(?:\|[ \t]*:?-+:?[ \t]*)*\|?[ \t]*$/m;
const DIAGRAM_FENCE = /^[ \t>]*(?:`{3,}|~{3,})[ \t]*mermaid(?:\s|$)/im;

/** Whether Markdown may draw a table or a diagram, which want the full width of the column. */
export function holdsWideBlock(text: string): boolean {
  return TABLE_DELIMITER_ROW.test(text) || DIAGRAM_FENCE.test(text);
}
