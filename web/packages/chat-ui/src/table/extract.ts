import { isValidElement, type ReactNode } from "react";
import { findAll, isPlainText, textOf, type MarkdownElement } from "../tree";
import { columnMinWidths, isNumericColumn } from "./operations";

const ALIGNS = ["left", "center", "right"] as const;

export type ExtractedTable = NonNullable<ReturnType<typeof extractTable>>;

function cellsOf(row: MarkdownElement, preferred: string, fallback: string): MarkdownElement[] {
  const cells = findAll(row, preferred);
  return cells.length > 0 ? cells : findAll(row, fallback);
}

/** Keys from the content, so that a row keeps its identity when the table is sorted or parsed again. */
function rowKeysOf(rows: string[][]): string[] {
  const seen = new Map<string, number>();
  return rows.map((row) => {
    const text = JSON.stringify(row);
    const before = seen.get(text) ?? 0;
    seen.set(text, before + 1);
    return `${text}:${before}`;
  });
}

/** The table as texts; nothing for one without a header. */
export function extractTable(table: MarkdownElement) {
  const [headerRow, ...bodyRows] = findAll(table, "tr");
  const headers = headerRow ? cellsOf(headerRow, "th", "td") : [];
  if (headers.length === 0) return undefined;

  const columns = headers.map((cell) => textOf(cell).trim());
  const aligns = headers.map((cell) => ALIGNS.find((align) => align === cell.properties.align));
  const rows = bodyRows.map((row) => {
    const texts = cellsOf(row, "td", "th").map((cell) => textOf(cell).trim());
    return columns.map((_, column) => texts[column] ?? "");
  });
  return {
    columns,
    aligns,
    rows,
    plainHeaders: headers.map(isPlainText),
    schemaKey: JSON.stringify([columns, aligns]),
    dataSignature: JSON.stringify([columns, rows]),
    numericColumns: new Set([...columns.keys()].filter((column) => isNumericColumn(rows, column))),
    minWidths: columnMinWidths(columns, rows),
    rowKeys: rowKeysOf(rows),
  };
}

// Without `Children.toArray`, which copies each element to give it a key of its own: a long table has thousands.
const elementsOf = (children: ReactNode) =>
  (Array.isArray(children) ? children.flat(Infinity) : [children]).filter(
    isValidElement<{ children?: ReactNode }>,
  );

/** The content of each cell as the renderer drew it, row by row, the header first. */
export function drawnCells(tableChildren: ReactNode): ReactNode[][] {
  return elementsOf(tableChildren)
    .flatMap((section) => elementsOf(section.props.children))
    .map((row) => elementsOf(row.props.children).map((cell) => cell.props.children));
}
