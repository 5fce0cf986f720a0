import { cn } from "@tavix/ui-web";
import { ChevronRight } from "lucide-react";
import { type ReactNode, useState } from "react";

type DisclosureProps = {
  summary: ReactNode;
  defaultOpen?: boolean;
  className?: string;
  children: ReactNode;
};

/** A collapsible part. Its content is drawn only while it is open, which keeps polled pages cheap. */
export function Disclosure({ summary, defaultOpen = false, className, children }: DisclosureProps) {
  const [open, setOpen] = useState(defaultOpen);
  return (
    <details open={open} onToggle={(event) => setOpen(event.currentTarget.open)} className={className}>
      <summary className="flex cursor-pointer list-none items-start gap-1 rounded-sm text-muted-foreground hover:text-foreground [&::-webkit-details-marker]:hidden">
        <ChevronRight className={cn("h-lh w-3.5 shrink-0 transition-transform", open && "rotate-90")} />
        <span className="min-w-0">{summary}</span>
      </summary>
      {open && <div className="mt-2 flex flex-col gap-2">{children}</div>}
    </details>
  );
}
