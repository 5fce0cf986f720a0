import { droppedTableHtmlText } from "@tavix/contracts";
import type { ExtraProps } from "react-markdown";

export type MarkdownElement = NonNullable<ExtraProps["node"]>;
type MarkdownNode = MarkdownElement["children"][number];

/** What a reader would read of a node: a line break counts as a space and an image as its alt text. */
export function textOf(node: MarkdownNode): string {
  if (node.type === "text") return node.value;
  if (node.type !== "element") return "";
  if (node.tagName === "br") return " ";
  if (node.tagName === "img") return String(node.properties.alt ?? "");
  return node.children.map(textOf).join("");
}

/** The outermost elements with that tag below a node, in document order. */
export function findAll(node: MarkdownElement, tagName: string): MarkdownElement[] {
  return node.children.flatMap((child) => {
    if (child.type !== "element") return [];
    return child.tagName === tagName ? [child] : findAll(child, tagName);
  });
}

export const isPlainText = (node: MarkdownElement) => node.children.every((child) => child.type === "text");

/** The part of the Markdown text that a node was parsed from. */
export function sourceOf(node: MarkdownElement, text: string): string | undefined {
  const start = node.position?.start.offset;
  const end = node.position?.end.offset;
  return start === undefined || end === undefined ? undefined : text.slice(start, end);
}

function replaceRawHtml(node: MarkdownElement): void {
  node.children = node.children.map((child) => {
    if (child.type === "element") replaceRawHtml(child);
    return child.type === "raw" ? { type: "text", value: droppedTableHtmlText(child.value) ?? "" } : child;
  });
}

/** A rehype plug-in. Raw HTML is never drawn, but in a table cell a line break or an image leaves some text. */
export function keepTableHtmlText() {
  return (root: MarkdownElement) => findAll(root, "table").forEach(replaceRawHtml);
}
