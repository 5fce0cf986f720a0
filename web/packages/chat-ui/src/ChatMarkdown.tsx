import { memo } from "react";
import Markdown, { type Components, type UrlTransform } from "react-markdown";
import remarkGfm from "remark-gfm";
import { MarkdownCode } from "./CodeBlock";
import { MessageContext } from "./context";
import { closeUnterminatedFence } from "./fences";
import { MarkdownImage } from "./MarkdownImage";
import { MarkdownLink } from "./MarkdownLink";
import { PlainTextFallback } from "./PlainTextFallback";
import { MarkdownTable } from "./table/MarkdownTable";
import { keepTableHtmlText } from "./tree";
import { sanitizeMarkdownUrl } from "./urls";
import "./markdown.css";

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

type Props = {
  text: string;
  /** The text is still being written. */
  streaming?: boolean;
  /** Nothing can be followed, copied or loaded. */
  draft?: boolean;
};

/** Draws Markdown from an untrusted author: it runs nothing, and reaches the network only when the reader asks. */
export const ChatMarkdown = memo(function ChatMarkdown({ text, streaming = false, draft = false }: Props) {
  return (
    <div className="chat-markdown" data-streaming={streaming || undefined}>
      <MessageContext value={{ text, streaming, draft }}>
        <PlainTextFallback text={text}>
          <Markdown
            skipHtml
            components={COMPONENTS}
            remarkPlugins={REMARK_PLUGINS}
            rehypePlugins={REHYPE_PLUGINS}
            urlTransform={transformUrl}
          >
            {streaming ? closeUnterminatedFence(text) : text}
          </Markdown>
        </PlainTextFallback>
      </MessageContext>
    </div>
  );
});
