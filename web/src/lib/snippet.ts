export type SnippetPart = { text: string; matched: boolean };

// The store's excerpt puts "[" and "]" around each run of matched words. A word never holds a bracket, so the
// innermost pair is always a marker or text of the message; it is a marker when all its words are sought words.
const BRACKETED = /\[([^[\]]+)\]/g;

/** The words of `text` as the full-text index compares them: letters and digits, case and accents folded. */
function words(text: string): string[] {
  const folded = text.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();
  return folded.match(/[\p{L}\p{N}]+/gu) ?? [];
}

/** A search hit's excerpt cut into plain text and the words that matched `query`, without the markers. */
export function snippetParts(snippet: string, query: string): SnippetPart[] {
  const sought = new Set(words(query));
  const parts: SnippetPart[] = [];
  const add = (text: string, matched: boolean) => {
    const last = parts.at(-1);
    if (last && last.matched === matched) last.text += text;
    else if (text) parts.push({ text, matched });
  };
  let end = 0;
  for (const marked of snippet.matchAll(BRACKETED)) {
    const inner = words(marked[1]!);
    if (inner.length === 0 || !inner.every((word) => sought.has(word))) continue;
    add(snippet.slice(end, marked.index), false);
    add(marked[1]!, true);
    end = marked.index + marked[0].length;
  }
  add(snippet.slice(end), false);
  return parts;
}
