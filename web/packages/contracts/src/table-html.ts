const NAMED_ENTITIES: Record<string, string> = {
  amp: "&",
  apos: "'",
  gt: ">",
  lt: "<",
  nbsp: "\u00a0",
  quot: '"',
};
const ENTITY = /&(?:(amp|apos|gt|lt|nbsp|quot)|#(\d+)|#x([\da-f]+));/gi;
const IMAGE_TAG = /<img(?=[\s/>])(?:"[^"]*"|'[^']*'|[^"'>])*/i;
const ATTRIBUTE = /\s([^\s=/]+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+))/g;

function decodeEntities(text: string): string {
  return text.replace(ENTITY, (entity, name?: string, decimal?: string, hexadecimal?: string) => {
    if (name) return NAMED_ENTITIES[name.toLowerCase()] ?? entity;
    const codePoint = decimal ? Number(decimal) : Number(`0x${hexadecimal}`);
    return codePoint >= 1 && codePoint <= 0x10ffff ? String.fromCodePoint(codePoint) : entity;
  });
}

/** The text that stands in for raw HTML dropped from a table cell, if it deserves any. */
export function droppedTableHtmlText(html: string): string | undefined {
  if (/^<br[\s/>]/i.test(html)) return " ";
  const image = IMAGE_TAG.exec(html)?.[0] ?? "";
  for (const [, name, doubleQuoted, singleQuoted, bare] of image.matchAll(ATTRIBUTE)) {
    if (name?.toLowerCase() === "alt") return decodeEntities(doubleQuoted ?? singleQuoted ?? bare ?? "");
  }
  return undefined;
}
