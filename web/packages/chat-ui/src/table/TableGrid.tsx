import { cn } from "@tavix/ui-web";
import { ChevronDown, ChevronUp } from "lucide-react";
import type { ReactNode } from "react";
import type { ExtractedTable } from "./extract";
import { columnSortLabel } from "./operations";
import type { TableView } from "./use-table-view";

export type GridProps = { table: ExtractedTable; cells: ReactNode[][]; view: TableView };

const GUTTER =
  "w-px px-2.5 text-right text-xs font-normal whitespace-nowrap text-faint-foreground tabular-nums";
const JUSTIFY = { left: "justify-start", center: "justify-center", right: "justify-end" };

const alignOf = (table: ExtractedTable, column: number) =>
  table.aligns[column] ?? (table.numericColumns.has(column) ? "right" : "left");

export function TableGrid({ table, cells, view, wrap }: GridProps & { wrap: boolean }) {
  return (
    <table className="w-full border-separate border-spacing-0">
      <thead className="sticky top-0 bg-muted">
        <tr>
          <th scope="col" className={cn(GUTTER, "relative")}>
            <span className="sr-only">Row</span>
          </th>
          {table.columns.map((_, column) => (
            <HeaderCell key={column} table={table} cells={cells} view={view} column={column} />
          ))}
        </tr>
      </thead>
      <tbody>
        {view.pageRows.map((row, position) => (
          <tr key={table.rowKeys[row]} className="*:border-t hover:bg-white/3">
            <th scope="row" className={GUTTER}>
              {view.offset + position + 1}
            </th>
            {table.columns.map((_, column) => (
              <td
                key={column}
                className={cn("p-0", table.numericColumns.has(column) && "tabular-nums")}
                style={{ textAlign: alignOf(table, column) }}
              >
                <div
                  title={table.rows[row]?.[column]}
                  className={cn(
                    "inline-block px-3 py-1.5 align-top",
                    wrap ? "max-w-[min(60ch,76vw)] wrap-break-word" : "max-w-[60ch] truncate",
                  )}
                  style={{ minWidth: wrap ? undefined : table.minWidths[column] }}
                >
                  {cells[row + 1]?.[column]}
                </div>
              </td>
            ))}
          </tr>
        ))}
        {table.rows.length === 0 && (
          <tr>
            <td
              colSpan={table.columns.length + 1}
              className="border-t py-4 text-center text-muted-foreground"
            >
              No rows
            </td>
          </tr>
        )}
      </tbody>
    </table>
  );
}

function HeaderCell({ table, cells, view, column }: GridProps & { column: number }) {
  const direction = view.sort?.column === column ? view.sort.direction : "none";
  const plain = table.plainHeaders[column];
  const mark = (active: boolean) => cn("size-2.5", active ? "text-foreground" : "text-faint-foreground");
  return (
    <th scope="col" aria-sort={direction} className="px-3 py-1.5 font-medium whitespace-nowrap">
      <div className={cn("flex items-center gap-1", JUSTIFY[alignOf(table, column)])}>
        {/* A header may hold a link, which cannot stand inside a button. */}
        {!plain && <span>{cells[0]?.[column]}</span>}
        <button
          type="button"
          className="flex items-center gap-1 rounded-sm"
          aria-label={`Sort by ${columnSortLabel(table.columns, column)}`}
          onClick={() => view.sortBy(column)}
        >
          {plain && table.columns[column]}
          <span className="[&>*+*]:-mt-1">
            <ChevronUp className={mark(direction === "ascending")} />
            <ChevronDown className={mark(direction === "descending")} />
          </span>
        </button>
      </div>
    </th>
  );
}
