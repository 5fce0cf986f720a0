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
