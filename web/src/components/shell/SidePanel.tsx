import { Button, cn, Sheet, SheetContent, SheetTitle, Spinner } from "@tavix/ui-web";
import { Maximize2, Minimize2 } from "lucide-react";
import { Suspense, useRef, useState, type ReactNode } from "react";
import { useLocation } from "react-router";
import { panelTitle } from "./navigation";

const BOTTOM_SHEET =
  "max-sm:top-auto max-sm:h-[88dvh] max-sm:max-w-none max-sm:rounded-t-2xl max-sm:border-t max-sm:border-l-0";

type Props = { open: boolean; onClose: () => void; children: ReactNode };

export function SidePanel({ open, onClose, children }: Props) {
  const { pathname } = useLocation();
  // The focus stands in what scrolls, so that the keys scroll it as soon as the panel opens and after a click in it.
  const scroller = useRef<HTMLDivElement>(null);
  const [expanded, setExpanded] = useState(false);

  function close() {
    setExpanded(false);
    onClose();
  }

  return (
    <Sheet open={open} onOpenChange={(next) => next || close()}>
      <SheetContent initialFocus={scroller} className={cn(expanded ? "max-w-5xl" : "max-w-xl", BOTTOM_SHEET)}>
        <SheetTitle className="sr-only">{panelTitle(pathname)}</SheetTitle>
        <div className="flex h-11 shrink-0 items-end justify-end pr-11 pb-1">
          <Button
            variant="ghost"
            size="icon-sm"
            className="max-sm:hidden [&_svg]:size-3.5"
            aria-label={expanded ? "Restore panel size" : "Expand panel"}
            onClick={() => setExpanded(!expanded)}
          >
            {expanded ? <Minimize2 /> : <Maximize2 />}
          </Button>
        </div>
        <div
          key={pathname}
          ref={scroller}
          tabIndex={-1}
          className="relative min-h-0 flex-1 overflow-y-auto outline-none"
        >
          <Suspense fallback={<Spinner className="mx-auto mt-16" />}>{open && children}</Suspense>
        </div>
      </SheetContent>
    </Sheet>
  );
}
