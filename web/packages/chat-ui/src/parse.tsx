import type { ReactElement } from "react";
import Markdown, { type Components, type UrlTransform } from "react-markdown";
import remarkGfm from "remark-gfm";
import { MarkdownCode } from "./CodeBlock";
import { MarkdownImage } from "./MarkdownImage";
import { MarkdownLink } from "./MarkdownLink";
import { MarkdownTable } from "./table/MarkdownTable";
import { keepTableHtmlText, type MarkdownElement } from "./tree";
import { sanitizeMarkdownUrl } from "./urls";

const COMPONENTS: Components = {
  a: MarkdownLink,
  img: MarkdownImage,
  pre: MarkdownCode,
  table: MarkdownTable,
};
const REMARK_PLUGINS = [remarkGfm];
const REHYPE_PLUGINS = [keepTableHtmlText];

// Images have a stricter rule of their own, which needs the source as it was written.
const transformUrl: UrlTransform = (url, _attribute, node) =>
  node.tagName === "img" ? url : (sanitizeMarkdownUrl(url, true) ?? "");

/** Parses a piece of Markdown and draws it with the message's own components. */
export function parse(source: string): ReactElement {
  return Markdown({
    children: source,
    skipHtml: true,
    components: COMPONENTS,
    remarkPlugins: REMARK_PLUGINS,
    rehypePlugins: REHYPE_PLUGINS,
    urlTransform: transformUrl,
  });
}

/** Draws an element made without the parser as the parser's own tree of a piece would be drawn. */
export function drawTree(element: MarkdownElement): ReactElement {
  return Markdown({
    children: "",
    skipHtml: true,
    components: COMPONENTS,
    rehypePlugins: [() => () => ({ type: "root", children: [element] })],
    urlTransform: transformUrl,
  });
}
