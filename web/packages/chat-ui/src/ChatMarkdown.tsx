import {
  cloneElement,
  isValidElement,
  memo,
  useDeferredValue,
  useLayoutEffect,
  useRef,
  type ReactElement,
  type ReactNode,
} from "react";
import Markdown, { type Components, type UrlTransform } from "react-markdown";
import remarkGfm from "remark-gfm";
import { MarkdownCode } from "./CodeBlock";
import { MessageContext } from "./context";
import { closeUnterminatedFence, fencedCode, plainParagraph, splitBlocks, tableRuns } from "./fences";
import { MarkdownImage } from "./MarkdownImage";
import { MarkdownLink } from "./MarkdownLink";
import { PlainTextFallback } from "./PlainTextFallback";
import { MarkdownTable } from "./table/MarkdownTable";
import { findAll, keepTableHtmlText, type MarkdownElement } from "./tree";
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
export const ChatMarkdown = memo(function ChatMarkdown({
  text: given,
  streaming = false,
  draft = false,
}: Props) {
  // Much new text at once, such as the end of a reply whose drawing had fallen far behind, or a long reply that ends
  // before its first drawing, is drawn in the background, where React yields between its pieces; the text drawn
  // before stays until then.
  const deferred = useDeferredValue(given, given.length > MUCH_NEW_TEXT ? "" : given);
  const text = newLength(deferred, given) > MUCH_NEW_TEXT ? deferred : given;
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
    <div
      ref={drawn}
      className="chat-markdown"
      data-streaming={streaming || undefined}
      data-long={text.length > LONG_MESSAGE || undefined}
    >
      {blocks.map((block, index) => {
        // Only the last piece can still be open: the pieces before it are whole, and stay as they are drawn when
        // the reply ends. The piece being written changes with every chunk, and is not worth keeping.
        const writing = streaming && index === blocks.length - 1;
        return <Block key={index} text={block} streaming={writing} draft={draft} kept={!writing} />;
      })}
    </div>
  );
});

const MUCH_NEW_TEXT = 16_000;
const LONG_MESSAGE = 200_000;
const newLength = (drawn: string, text: string) =>
  text.startsWith(drawn) ? text.length - drawn.length : text.length;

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
// piece is whole, unless it was shown unparsed.
let beingWritten: { source: string; tree: ReactElement; parsed: boolean } | undefined;

function Parsed({ source, kept }: { source: string; kept: boolean }) {
  const known = parsedPieces.get(source);
  if (known) {
    parsedPieces.delete(source);
    parsedPieces.set(source, known);
    return known;
  }
  const { tree, parsed } =
    beingWritten?.source === source && (beingWritten.parsed || !kept) ? beingWritten : draw(source, kept);
  if (kept) {
    parsedPieces.set(source, tree);
    if (parsedPieces.size > KEPT_PIECES) parsedPieces.delete(parsedPieces.keys().next().value!);
  } else {
    beingWritten = { source, tree, parsed };
  }
  return tree;
}

// Parsing takes about a millisecond for each thousand characters of words, and a few for those of a list.
const LONG_WRITTEN = 12_000;

function draw(source: string, kept: boolean): { tree: ReactElement; parsed: boolean } {
  const tree = parseTable(source) ?? parseCode(source);
  if (tree) return { tree, parsed: true };
  // A long piece that no cut makes small would be parsed whole for each chunk. It is shown as it stands while it is
  // written, and parsed once it is whole.
  if (source.length <= LONG_WRITTEN) return { tree: parse(source), parsed: true };
  if (!kept) return { tree: <WrittenText text={source} />, parsed: false };
  return { tree: parseProse(source) ?? parse(source), parsed: true };
}

/** A piece that is one long paragraph of plain prose, drawn from the tree that the parser would make of it. */
function parseProse(source: string): ReactElement | undefined {
  const text = plainParagraph(source);
  if (text === undefined) return undefined;
  const end = {
    line: text.split("\n").length,
    column: text.length - text.lastIndexOf("\n"),
    offset: text.length,
  };
  return drawTree({
    type: "element",
    tagName: "p",
    properties: {},
    position: { start: { line: 1, column: 1, offset: 0 }, end },
    children: [{ type: "text", value: text }],
  });
}

// Runs of the text, each its own block, so that the browser lays out only the last one again as the text grows.
const WRITTEN_RUN = 4_000;

function WrittenText({ text }: { text: string }) {
  const runs: string[] = [];
  for (let start = 0; start < text.length;) {
    const limit = start + WRITTEN_RUN;
    const space = text.lastIndexOf(" ", limit);
    const end = limit >= text.length ? text.length : space > start ? space + 1 : limit;
    runs.push(text.slice(start, end));
    start = end;
  }
  return (
    <div className="whitespace-pre-wrap">
      {runs.map((run, index) => (
        <WrittenRun key={index} text={run} />
      ))}
    </div>
  );
}

const WrittenRun = memo(function WrittenRun({ text }: { text: string }) {
  return <span className="block">{text}</span>;
});

type Tree = MarkdownElement;

function parse(source: string): ReactElement {
  return Markdown({
    children: source,
    skipHtml: true,
    components: COMPONENTS,
    remarkPlugins: REMARK_PLUGINS,
    rehypePlugins: REHYPE_PLUGINS,
    urlTransform: transformUrl,
  });
}

// Code is taken as it stands, but the parser still reads a long block of it character by character.
const LONG_CODE = 20_000;

/** A piece that is one long block of code, drawn from the tree that the parser would make of it. */
function parseCode(source: string): ReactElement | undefined {
  const block = source.length < LONG_CODE ? undefined : fencedCode(source);
  if (!block) return undefined;
  const { language, code, end } = block;
  const lines = source.slice(0, end).split("\n");
  const pre: Tree = {
    type: "element",
    tagName: "pre",
    properties: {},
    position: {
      start: { line: 1, column: 1, offset: 0 },
      end: { line: lines.length, column: lines.at(-1)!.length + 1, offset: end },
    },
    children: [
      {
        type: "element",
        tagName: "code",
        properties: language ? { className: [`language-${language}`] } : {},
        children: [{ type: "text", value: code && `${code}\n` }],
      },
    ],
  };
  return drawTree(pre);
}

/** Draws an element made here as the parser's own tree of a piece would be drawn. */
function drawTree(element: Tree): ReactElement {
  return Markdown({
    children: "",
    skipHtml: true,
    components: COMPONENTS,
    rehypePlugins: [() => () => ({ type: "root", children: [element] })],
    urlTransform: transformUrl,
  });
}

// A long table grows row by row, and would be parsed and drawn whole for each row. Its rows are parsed in runs
// instead, each with the table's head, and the runs already whole are kept as they are drawn: a drawing parses only
// the run being written, and joins the rows of the others to it.
const ROWS_A_RUN = 50;
const KEPT_RUNS = 1000;
type Run = { nodes: Tree["children"]; rows: Drawn[] };
const parsedRuns = new Map<string, Run>();

type Drawn = ReactElement<{ children?: ReactNode; node?: Tree }>;
const listOf = (children: ReactNode): ReactNode[] =>
  children === undefined ? [] : Array.isArray(children) ? children : [children];
const elementsIn = (element: Drawn) => listOf(element.props.children).filter(isValidElement) as Drawn[];

/** The drawn table, its head and its body, when the drawn piece is one table and nothing else. */
function drawnTable(tree: Drawn): { table: Drawn; head: Drawn; body: Drawn } | undefined {
  const [table, ...others] = listOf(tree.props.children).filter(
    (child) => typeof child !== "string" || child.trim(),
  );
  if (others.length > 0 || !isValidElement(table)) return undefined;
  const [head, body, ...more] = elementsIn(table as Drawn);
  if (more.length > 0 || head?.type !== "thead" || body?.type !== "tbody") return undefined;
  const node = (table as Drawn).props.node;
  return node?.tagName === "table" ? { table: table as Drawn, head, body } : undefined;
}

const bodyNodes = (table: Tree) => findAll(table, "tbody")[0]?.children ?? [];

function runOf(head: string, rows: string): Run | undefined {
  const key = head + rows;
  const known = parsedRuns.get(key);
  if (known) return known;
  const { table, body } = drawnTable(parse(key) as Drawn) ?? {};
  if (!table || !body) return undefined;
  const run = { nodes: bodyNodes(table.props.node!), rows: elementsIn(body) };
  parsedRuns.set(key, run);
  if (parsedRuns.size > KEPT_RUNS) parsedRuns.delete(parsedRuns.keys().next().value!);
  return run;
}

/** A piece that is one long table, drawn from its runs as it would be drawn whole; undefined for any other. */
function parseTable(source: string): ReactElement | undefined {
  const pieces = tableRuns(source, ROWS_A_RUN);
  if (!pieces) return undefined;
  const written = pieces.runs.pop()!;
  const before: Run[] = [];
  for (const rows of pieces.runs) {
    const run = runOf(pieces.head, rows);
    if (!run) return undefined;
    before.push(run);
  }
  const tree = parse(pieces.head + written) as Drawn;
  const { table, head, body } = drawnTable(tree) ?? {};
  if (!table || !head || !body) return undefined;

  // The table is known by its source text, which reaches across all of the runs.
  const node = table.props.node!;
  const end = node.position?.end;
  const shift = source.length - pieces.head.length - written.length;
  const joined: Tree = {
    ...node,
    position:
      end?.offset === undefined
        ? node.position
        : { ...node.position!, end: { ...end, offset: end.offset + shift } },
    children: node.children.map((child) =>
      child.type === "element" && child.tagName === "tbody"
        ? { ...child, children: [...before.flatMap((run) => run.nodes), ...child.children] }
        : child,
    ),
  };
  const rows = [...before.flatMap((run) => run.rows), ...elementsIn(body)].map((row, index) =>
    cloneElement(row, { key: `tr-${index}` }),
  );
  const drawn = cloneElement(table, { node: joined }, head, cloneElement(body, { children: rows }));
  return cloneElement(tree, {
    children: listOf(tree.props.children).map((child) => (child === table ? drawn : child)),
  });
}
