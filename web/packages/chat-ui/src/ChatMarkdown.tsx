import { memo, type ReactElement } from "react";
import Markdown, { type Components, type UrlTransform } from "react-markdown";
import remarkGfm from "remark-gfm";
import { MarkdownCode } from "./CodeBlock";
import { MessageContext } from "./context";
import { closeUnterminatedFence, splitBlocks } from "./fences";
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
  const blocks = splitBlocks(text);
  return (
    <div className="chat-markdown" data-streaming={streaming || undefined}>
      {blocks.map((block, index) => {
        // Only the last piece can still be open: the pieces before it are whole, and stay as they are drawn when
        // the reply ends. The piece being written changes with every chunk, and is not worth keeping.
        const writing = streaming && index === blocks.length - 1;
        return <Block key={index} text={block} streaming={writing} draft={draft} kept={!writing} />;
      })}
    </div>
  );
});

type BlockProps = Required<Props> & { kept: boolean };

const Block = memo(function Block({ text, streaming, draft, kept }: BlockProps) {
  return (
    <MessageContext value={{ text, streaming, draft }}>
      <PlainTextFallback text={text}>
        <Parsed source={streaming ? closeUnterminatedFence(text) : text} kept={kept} />
      </PlainTextFallback>
    </MessageContext>
  );
});

// The drawn pieces of recent messages, by their text. A streamed reply's pieces are drawn at once again when the
// stored reply takes its place; the oldest is dropped first.
const KEPT_PIECES = 2000;
const parsedPieces = new Map<string, ReactElement>();

function Parsed({ source, kept }: { source: string; kept: boolean }) {
  const known = parsedPieces.get(source);
  if (known) {
    parsedPieces.delete(source);
    parsedPieces.set(source, known);
    return known;
  }
  const tree = Markdown({
    children: source,
    skipHtml: true,
    components: COMPONENTS,
    remarkPlugins: REMARK_PLUGINS,
    rehypePlugins: REHYPE_PLUGINS,
    urlTransform: transformUrl,
  });
  if (kept) {
    parsedPieces.set(source, tree);
    if (parsedPieces.size > KEPT_PIECES) parsedPieces.delete(parsedPieces.keys().next().value!);
  }
  return tree;
}
