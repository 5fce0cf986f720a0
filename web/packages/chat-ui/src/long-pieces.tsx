import { cloneElement, isValidElement, memo, type ReactElement, type ReactNode } from "react";
import { fencedCode, plainParagraph, tableRuns } from "./fences";
import { drawTree, parse } from "./parse";
import { findAll, type MarkdownElement } from "./tree";

// Pieces that no cut makes small: a long table, a long block of code, a long paragraph. Each is drawn without
// parsing it whole for every chunk, and, once it is whole, as the parser draws it.

type Tree = MarkdownElement;

// Code is taken as it stands, but the parser still reads a long block of it character by character.
const LONG_CODE = 20_000;

/** A piece that is one long block of code, drawn from the tree that the parser would make of it. */
export function parseCode(source: string): ReactElement | undefined {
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
export function parseTable(source: string): ReactElement | undefined {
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

/** A piece that is one long paragraph of plain prose, drawn from the tree that the parser would make of it. */
export function parseProse(source: string): ReactElement | undefined {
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

export function WrittenText({ text }: { text: string }) {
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
