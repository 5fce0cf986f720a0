import { droppedTableHtmlText } from "@tavix/contracts";
import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import Markdown from "react-markdown";
import remarkGfm from "remark-gfm";
import { expect, it } from "vitest";
import {
  closeUnterminatedFence,
  holdsWideBlock,
  isFenceComplete,
  nextDrawnText,
  splitBlocks,
} from "./fences";
import { columnSortLabel, sortRows, tableToCsv, tableToTsv } from "./table/operations";
import { linkLabel, markdownLinkRequiresConfirmation } from "./urls";

it.each([
  ["https://other.test/", "https://app.test", true],
  ["//other.test", "https://app.test", true],
  ["/\\other.test", "https://app.test", true],
  ["https://app.test/page", "https://app.test", false],
  ["https://markdown.invalid/", undefined, true],
  ["/page", undefined, false],
  ["mailto:a@b.test", undefined, false],
])("asks before %s on a page at %s: %s", (address, origin, asks) => {
  expect(markdownLinkRequiresConfirmation(address, origin)).toBe(asks);
});

it.each([
  ["Our docs", "https://a.test/docs", "Our docs"],
  ["https://www.a.test/docs/?q=1", "https://www.a.test/docs/?q=1", "a.test/docs"],
  ["a.test/\u202egpj.exe", "https://a.test/%E2%80%AEgpj.exe", "a.test/gpj.exe"],
  [`a.test/${"x".repeat(50)}`, `https://a.test/${"x".repeat(50)}`, `a.test/${"x".repeat(32)}…`],
])("shortens the label %s only when it repeats its address", (label, address, shown) => {
  expect(linkLabel(label, address)).toBe(shown);
});

it.each([
  ["```js\nx", "\n```"],
  ["````\n```\n~~~~", "\n````"],
  ["~~~\nx\n~~~ not closing", "\n~~~"],
  ["```\nx\n````  ", ""],
  ["    ```", ""],
])("closes the open fence of %j", (text, added) => {
  expect(closeUnterminatedFence(text)).toBe(text + added);
});

it("knows a complete fence, also inside a quotation", () => {
  expect(["```a\n> x\n> ```", "````a\nx\n```", "```"].map(isFenceComplete)).toEqual([true, false, false]);
});

it.each([
  ["<BR/>", " "],
  [`<img data-alt="no" title="a > alt=no" ALT='&#65;&#x42;&#0;&AMP;&copy;'>`, "AB&#0;&&copy;"],
  ["<brand alt=x>", undefined],
])("keeps of %s in a table cell: %j", (html, text) => {
  expect(droppedTableHtmlText(html)).toBe(text);
});

it("sorts amounts as numbers, with empty cells last in both directions", () => {
  const rows = [["$300"], [""], ["1,000.5"], ["(1,200)"]];
  expect(sortRows(rows, { column: 0, direction: "ascending" })).toEqual([3, 0, 2, 1]);
  expect(sortRows(rows, { column: 0, direction: "descending" })).toEqual([2, 0, 3, 1]);
});

it("gives every column a sort label of its own", () => {
  const columns = ["", "a", "a", "column 1"];
  expect(columns.map((_, column) => columnSortLabel(columns, column))).toEqual([
    "column 1, empty",
    "a, column 2",
    "a, column 3",
    "column 1",
  ]);
});

it("exports cells that a spreadsheet will neither split nor evaluate", () => {
  const rows = [[" =SUM(A1)", 'a,"b"\tc']];
  expect(tableToCsv(["@x", "y"], rows)).toBe(`'@x,y\n' =SUM(A1),"a,""b""\tc"`);
  expect(tableToTsv(["@x", "y"], rows)).toBe(`'@x\ty\n' =SUM(A1)\ta,"b" c`);
});

it.each([
  [
    "paragraphs, a heading and code",
    "One\n\n## Two\n\n```\ncode\n```\nThree",
    ["One\n\n", "## Two\n\n", "```\ncode\n```\nThree"],
  ],
  [
    "a loose list and its item's second paragraph",
    "- a\n\n- b\n\n  more of b\n\nAfter",
    ["- a\n\n- b\n\n  more of b\n\n", "After"],
  ],
  ["a numbered list", "1. a\n\n2) b", ["1. a\n\n2) b"]],
  ["blank lines inside a fence", "~~~\na\n\nb\n~~~~\n\nc\n\n", ["~~~\na\n\nb\n~~~~\n\n", "c\n\n"]],
  ["a fence still open", "a\n\n```\nb\n\nc", ["a\n\n", "```\nb\n\nc"]],
  ["raw HTML that spans blank lines", "<!--\n\nhidden -->\n\nshown", ["<!--\n\nhidden -->\n\n", "shown"]],
  [
    "raw HTML that ends at a blank line, and a fence in a script",
    "<div>\n\n*a*\n\n</div>\n\n<SCRIPT>\n```\n\n</script>\n\nb\n\n<!-->\n\n-->",
    ["<div>\n\n", "*a*\n\n", "</div>\n\n", "<SCRIPT>\n```\n\n</script>\n\n", "b\n\n", "<!-->\n\n-->"],
  ],
  ["a link defined further down", "[a][x]\n\n[x]: https://a.test", ["[a][x]\n\n[x]: https://a.test"]],
  ["Windows line ends", "a\r\n\r\nb", ["a\r\n\r\n", "b"]],
  [
    "a fence with Windows line ends",
    "```\r\na\r\n\r\nb\r\n```\r\n\r\nc",
    ["```\r\na\r\n\r\nb\r\n```\r\n\r\n", "c"],
  ],
  [
    "HTML and a definition in code",
    "```html\n<div>\n\n<p>hi</p>\n</div>\n```\n\nOne\n\n~~~\n[x]: https://a.test\n~~~\n\nTwo",
    ["```html\n<div>\n\n<p>hi</p>\n</div>\n```\n\n", "One\n\n", "~~~\n[x]: https://a.test\n~~~\n\n", "Two"],
  ],
  [
    "raw HTML after code",
    "```html\n<b>\n```\n\n<!--\n\nhidden -->\n\nshown",
    ["```html\n<b>\n```\n\n", "<!--\n\nhidden -->\n\n", "shown"],
  ],
  [
    "a fence in a list item, which a line at the margin ends",
    "[a][x]\n\n> b\n\n- c\n\n  ```\n\n[x]: https://a.test",
    ["[a][x]\n\n> b\n\n- c\n\n  ```\n\n[x]: https://a.test"],
  ],
  [
    "code in a paragraph, not a fence",
    "[a][x]\n\n```a`\n\n[x]: https://a.test",
    ["[a][x]\n\n```a`\n\n[x]: https://a.test"],
  ],
])("cuts %s where it draws alike", (_, text, blocks) => {
  expect(splitBlocks(text)).toEqual(blocks);
  expect(blocks.map(drawn).join("")).toBe(drawn(text));
});

// Raw HTML is dropped, as the messages drop it: what a wrong cut lets out of it then shows.
function drawn(text: string): string {
  const markup = renderToStaticMarkup(
    createElement(Markdown, { remarkPlugins: [remarkGfm], skipHtml: true }, text),
  );
  return markup.replace(/>\s+</g, "><").trim();
}

it.each([
  ["little has come", "aa\n\nb", "aa\n\nbb\n\ncc", 10, "aa\n\nbb\n\ncc"],
  ["whole pieces within the limit", "", "aa\n\nbb\n\ncc\n\ndd", 9, "aa\n\nbb\n\n"],
  ["the piece being drawn, however long", "a", "aaaaaa\n\nbb\n\ncc", 2, "aaaaaa\n\n"],
  ["one piece past the end of the last", "aa\n\n", "aa\n\nbbbbbb\n\ncc", 2, "aa\n\nbbbbbb\n\n"],
  ["a text that does not go on from the drawn one", "xx", "aa\n\nbb\n\ncc", 2, "aa\n\nbb\n\ncc"],
  [
    "a text that is not cut",
    "",
    "[a][x]\n\nb\n\n[x]: https://a.test",
    2,
    "[a][x]\n\nb\n\n[x]: https://a.test",
  ],
])("draws next, when %s, whole pieces", (_, drawn, text, limit, next) => {
  expect(nextDrawnText(drawn, text, limit)).toBe(next);
});

it.each([
  ["| a | b |\n|---|:--:|\n| 1 | 2 |", true],
  ["a | b\n--|--", true],
  ["- list\n\n  > | a |\n  > | - |", true],
  ["```mermaid\ngraph TD\n```", true],
  ["  ~~~ Mermaid", true],
  ["Title\n---\n\n***", false],
  ["a | b\nno row of dashes", false],
  ["```ts\nconst mermaid = 1;\n```", false],
])("tells whether %j may draw a table or a diagram", (text, wide) => {
  expect(holdsWideBlock(text)).toBe(wide);
});
