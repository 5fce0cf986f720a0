import { useMemo, useState } from "react";
import type { ExtractedTable } from "./extract";
import { columnSortLabel, nextSort, sortRows, TABLE_PAGE_SIZE, type TableSort } from "./operations";

export type TableView = ReturnType<typeof useTableView>;

/** The sort and the page, which a table's card and its expanded dialog share. */
export function useTableView(table: ExtractedTable) {
  const [sort, setSort] = useState<TableSort>(null);
  const [wantedPage, setPage] = useState(0);
  const [announcement, setAnnouncement] = useState("");
  const order = useMemo(() => sortRows(table.rows, sort), [table, sort]);
  const pageCount = Math.max(1, Math.ceil(order.length / TABLE_PAGE_SIZE));
  const page = Math.min(wantedPage, pageCount - 1);
  const offset = page * TABLE_PAGE_SIZE;

  /** The live region is emptied first, so that the same words are spoken again. */
  function announce(text: string) {
    setAnnouncement("");
    setTimeout(() => setAnnouncement(text), 0);
  }

  return {
    sort,
    page,
    pageCount,
    offset,
    announcement,
    announce,
    pageRows: order.slice(offset, offset + TABLE_PAGE_SIZE),
    sortedRows: () => order.map((row) => table.rows[row] ?? []),
    sortBy(column: number) {
      const next = nextSort(sort, column);
      setSort(next);
      setPage(0);
      announce(
        next ? `Sorted by ${columnSortLabel(table.columns, column)}, ${next.direction}` : "Sort cleared",
      );
    },
    turnTo(next: number) {
      setPage(next);
      announce(`Page ${next + 1} of ${pageCount}`);
    },
  };
}
