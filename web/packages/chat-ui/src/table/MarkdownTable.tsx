import { Button, cn, Dialog, DialogContent, DialogTitle, type ButtonProps } from "@tavix/ui-web";
import { ChevronLeft, ChevronRight, Download, Maximize, Table2, X } from "lucide-react";
import { use, useMemo, useRef, useState, type ComponentProps, type ReactNode } from "react";
import type { ExtraProps } from "react-markdown";
import { MessageContext } from "../context";
import { CopyButton } from "../CopyButton";
import { saveTextFile } from "../save-file";
import { sourceOf } from "../tree";
import { drawnCells, extractTable } from "./extract";
import { tableToCsv, tableToTsv } from "./operations";
import { TableGrid, type GridProps } from "./TableGrid";
import { useTableView, type TableView } from "./use-table-view";

const BYTE_ORDER_MARK = "\ufeff";
const TOUCH_SIZE = "pointer-coarse:size-11 [@media(hover:none)]:size-11";
const TOOLS_ON_HOVER = "pointer-fine:not-group-hover/table:not-group-focus-within/table:[&>button]:opacity-0";

export function MarkdownTable({ node, children }: ComponentProps<"table"> & ExtraProps) {
  const { text, draft } = use(MessageContext);
  // Every streamed chunk gives a new node; the table's own source text says whether it really changed.
  const identity = node && (sourceOf(node, text) ?? node);
  // eslint-disable-next-line react-hooks/exhaustive-deps -- keyed on the source text, not on the renewed node
  const table = useMemo(() => node && extractTable(node), [identity]);

  if (table && !draft) return <TableCard key={table.schemaKey} table={table} cells={drawnCells(children)} />;
  return (
    <div className="overflow-x-auto">
      <table className="plain-table">{children}</table>
    </div>
  );
}

function TableCard({ table, cells }: Omit<GridProps, "view">) {
  const view = useTableView(table);
  const [expanded, setExpanded] = useState(false);
  const expandButton = useRef<HTMLButtonElement>(null);
  const closeButton = useRef<HTMLButtonElement>(null);
  const liveRegion = (
    <span aria-live="polite" className="sr-only">
      {view.announcement}
    </span>
  );

  return (
    <div className="group/table relative flex flex-col overflow-hidden rounded-lg border bg-background/50 text-[0.8125rem]">
      <TablePanel table={table} cells={cells} view={view} expanded={false}>
        <Tool ref={expandButton} label="Expand table" onClick={() => setExpanded(true)}>
          <Maximize />
        </Tool>
      </TablePanel>
      {!expanded && liveRegion}
      <Dialog open={expanded} onOpenChange={setExpanded}>
        <DialogContent
          showCloseButton={false}
          initialFocus={closeButton}
          finalFocus={expandButton}
          className="max-h-[90vh] w-max max-w-[94vw] min-w-[min(32rem,94vw)] overflow-hidden p-0 sm:max-w-[94vw]"
        >
          <DialogTitle className="sr-only">Table</DialogTitle>
          <div className="chat-markdown flex max-h-[calc(90vh-2px)] flex-col *:m-0!">
            <TablePanel table={table} cells={cells} view={view} expanded>
              <Tool ref={closeButton} label="Close table" onClick={() => setExpanded(false)}>
                <X />
              </Tool>
            </TablePanel>
          </div>
          {liveRegion}
        </DialogContent>
      </Dialog>
    </div>
  );
}

/** The tools, the grid and the pager. `children` is the last tool, which differs between card and dialog. */
function TablePanel({ expanded, children, ...grid }: GridProps & { expanded: boolean; children: ReactNode }) {
  const { table, view } = grid;
  const download = () =>
    saveTextFile(
      "table.csv",
      "text/csv;charset=utf-8",
      BYTE_ORDER_MARK + tableToCsv(table.columns, view.sortedRows()),
    );
  return (
    <>
      <div
        className={cn(
          "flex shrink-0 items-center gap-0.5 pl-3",
          expanded ? "py-2 pr-2" : ["py-0.5 pr-1", TOOLS_ON_HOVER],
        )}
      >
        <Table2 className="mr-auto size-3.5 text-faint-foreground" />
        <CopyButton
          label="Copy rows"
          className={TOUCH_SIZE}
          signature={table.dataSignature}
          text={() => tableToTsv(table.columns, view.sortedRows())}
          onCopied={() => view.announce("Copied")}
        />
        <Tool label="Download CSV" onClick={download}>
          <Download />
        </Tool>
        {children}
      </div>
      <div className={cn("min-h-0 overflow-auto border-y", !expanded && "max-h-[20em]")}>
        <TableGrid {...grid} wrap={expanded} />
      </div>
      <Pager total={table.rows.length} view={view} />
    </>
  );
}

function Pager({ total, view }: { total: number; view: TableView }) {
  const { page, pageCount, offset, pageRows } = view;
  const paged = pageCount > 1;
  const count = `${total} ${total === 1 ? "row" : "rows"}`;
  return (
    <div className="flex min-h-7 shrink-0 items-center gap-0.5 pr-1 pl-3 text-xs text-muted-foreground tabular-nums">
      <span className="mr-auto">
        {paged ? `${offset + 1}–${offset + pageRows.length} of ${count}` : count}
      </span>
      {paged && (
        <>
          <Tool label="Previous page" disabled={page === 0} onClick={() => view.turnTo(page - 1)}>
            <ChevronLeft />
          </Tool>
          <Tool label="Next page" disabled={page === pageCount - 1} onClick={() => view.turnTo(page + 1)}>
            <ChevronRight />
          </Tool>
        </>
      )}
    </div>
  );
}

function Tool({ label, ...props }: ButtonProps & { label: string }) {
  return (
    <Button
      variant="ghost"
      size="icon-xs"
      className={TOUCH_SIZE}
      aria-label={label}
      title={label}
      {...props}
    />
  );
}
