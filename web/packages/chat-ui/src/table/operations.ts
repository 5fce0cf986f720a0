export const TABLE_PAGE_SIZE = 10;
const MAX_COLUMN_CHARACTERS = 60;

export type TableSort = { column: number; direction: "ascending" | "descending" } | null;

/** Reads "1,200", "$300", "12 %" and the accountant's "(1,200)". */
export function parseNumericText(text: string): number | undefined {
  const inParentheses = /^\((.*)\)$/s.exec(text.trim())?.[1];
  const digits = (inParentheses ?? text).replace(/[$€£%\s]/g, "");
  if (!/^-?(?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d+)?$/.test(digits)) return undefined;
  const value = Number(digits.replaceAll(",", ""));
  if (!Number.isFinite(value)) return undefined;
  return inParentheses === undefined ? value : -Math.abs(value);
}

export function isNumericColumn(rows: string[][], column: number): boolean {
  const filled = rows.map((row) => row[column] ?? "").filter(Boolean);
  return filled.length > 0 && filled.every((cell) => parseNumericText(cell) !== undefined);
}

export function columnMinWidths(columns: string[], rows: string[][]): string[] {
  return columns.map((header, column) => {
    const longest = rows.reduce((length, row) => Math.max(length, row[column]?.length ?? 0), header.length);
    return `calc(${Math.min(longest, MAX_COLUMN_CHARACTERS)}ch + 1.5rem)`;
  });
}

/** A name for a column that no other column has. */
export function columnSortLabel(columns: string[], column: number): string {
  const header = columns[column] ?? "";
  if (header && columns.indexOf(header) === columns.lastIndexOf(header)) return header;
  let label = header ? `${header}, column ${column + 1}` : `column ${column + 1}`;
  while (columns.includes(label)) label += ", empty";
  return label;
}

export function nextSort(sort: TableSort, column: number): TableSort {
  if (sort?.column !== column) return { column, direction: "ascending" };
  return sort.direction === "ascending" ? { column, direction: "descending" } : null;
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

export function compareCellText(left: string, right: string): number {
  const [a, b] = [parseNumericText(left), parseNumericText(right)];
  return a !== undefined && b !== undefined ? a - b : collator.compare(left, right);
}

/** The rows' indexes in sorted order. Stable, with empty cells last in both directions. */
export function sortRows(rows: string[][], sort: TableSort): number[] {
  const order = rows.map((_, index) => index);
  if (!sort) return order;
  const sign = sort.direction === "ascending" ? 1 : -1;
  return order.sort((a, b) => {
    const left = rows[a]?.[sort.column];
    const right = rows[b]?.[sort.column];
    return left && right ? sign * compareCellText(left, right) : Number(!left) - Number(!right);
  });
}

/** Keeps a spreadsheet from evaluating a cell as a formula. */
const defused = (cell: string) => (/^\s*[=+\-@]/.test(cell) ? `'${cell}` : cell);

function serialize(rows: string[][], separator: string, escape: (cell: string) => string): string {
  return rows.map((row) => row.map((cell) => escape(defused(cell))).join(separator)).join("\n");
}

export function tableToCsv(columns: string[], rows: string[][]): string {
  return serialize([columns, ...rows], ",", (cell) =>
    /[",\r\n]/.test(cell) ? `"${cell.replaceAll('"', '""')}"` : cell,
  );
}

export function tableToTsv(columns: string[], rows: string[][]): string {
  return serialize([columns, ...rows], "\t", (cell) => cell.replace(/[\t\r\n]/g, " "));
}
