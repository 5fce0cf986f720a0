import { memo, useLayoutEffect, useRef, type ReactElement } from "react";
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
  const drawn = useRef<HTMLDivElement>(null);
  // The cursor is marked on the one element that carries it. A rule that found it from an attribute of the whole
  // message would make the browser restyle every element of a long reply when the attribute goes at its end.
  useLayoutEffect(() => {
    const carrier = streaming ? cursorCarrier(drawn.current) : null;
    carrier?.setAttribute("data-cursor", "");
    return () => carrier?.removeAttribute("data-cursor");
  });
  return (
    <div ref={drawn} className="chat-markdown" data-streaming={streaming || undefined}>
      {blocks.map((block, index) => {
        // Only the last piece can still be open: the pieces before it are whole, and stay as they are drawn when
        // the reply ends. The piece being written changes with every chunk, and is not worth keeping.
        const writing = streaming && index === blocks.length - 1;
        return <Block key={index} text={block} streaming={writing} draft={draft} kept={!writing} />;
      })}
    </div>
  );
});

/** The cursor stands after the last words, or on a line of its own after a block of another kind. */
function cursorCarrier(message: HTMLElement | null): Element | null {
  const last = message?.lastElementChild;
  if (last?.tagName !== "UL" && last?.tagName !== "OL") return last ?? null;
  const item = last.lastElementChild;
  return item?.tagName === "LI" ? item : null;
}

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
// The piece being written, drawn again as it stands when a drawing is interrupted and started again, and when the
// piece is whole.
let beingWritten: { source: string; tree: ReactElement } | undefined;

function Parsed({ source, kept }: { source: string; kept: boolean }) {
  const known = parsedPieces.get(source);
  if (known) {
    parsedPieces.delete(source);
    parsedPieces.set(source, known);
    return known;
  }
  const tree =
    beingWritten?.source === source
      ? beingWritten.tree
      : Markdown({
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
  } else {
    beingWritten = { source, tree };
  }
  return tree;
}
