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
// a fenced block. Raw HTML and definitions that other blocks refer to may reach across blank lines, so a text that
// holds them is not cut; what a fenced block at the margin holds is code, and counts for nothing. A fenced block
// that is indented may stand in a list item, which a later line at the margin ends, and its lines are looked at.
const LIST_ITEM = /^(?:[-*+]|\d{1,9}[.)])(?:[ \t]|$)/;
const REACHES_ACROSS = /^ {0,3}(?:<|\[[^\]\n]+\]:)/;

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
  for (let at = 0; at <= text.length;) {
    const end = text.indexOf("\n", at);
    const lineEnd = end < 0 ? text.length : end;
    const line = text.slice(at, text[lineEnd - 1] === "\r" ? lineEnd - 1 : lineEnd);
    const blank = line.trim() === "";
    if (!(open && openAtMargin) && REACHES_ACROSS.test(line)) return [text];
    if (!open && afterBlank && !blank && !/^\s/.test(line) && !LIST_ITEM.test(line)) {
      blocks.push(text.slice(start, at));
      start = at;
    }
    const [, fence, rest = ""] = FENCE.exec(line) ?? [];
    // The info text of a block fenced with backticks holds no backtick: such a line is code within a paragraph.
    if (fence && !open && !(fence.startsWith("`") && rest.includes("`"))) {
      open = fence;
      openAtMargin = line.startsWith(fence);
    } else if (fence && open && fence.startsWith(open) && !rest.trim()) open = undefined;
    afterBlank = !open && blank;
    if (end < 0) break;
    at = end + 1;
  }
  blocks.push(text.slice(start));
  return blocks;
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

// A table's row of dashes, with at least one bar, and the opening of a diagram, at any depth of lists and quotes.
const TABLE_DELIMITER_ROW = /^[ \t>]*(?=[^\n]*\|)\|?[ \t]*:?-+:?[ \t]*(?:\|[ \t]*:?-+:?[ \t]*)*\|?[ \t]*$/m;
const DIAGRAM_FENCE = /^[ \t>]*(?:`{3,}|~{3,})[ \t]*mermaid(?:\s|$)/im;

/** Whether Markdown may draw a table or a diagram, which want the full width of the column. */
export function holdsWideBlock(text: string): boolean {
  return TABLE_DELIMITER_ROW.test(text) || DIAGRAM_FENCE.test(text);
}
