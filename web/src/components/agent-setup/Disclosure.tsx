import { ChevronRight } from "lucide-react";
import type { ReactNode } from "react";

export function Disclosure({ summary, children }: { summary: string; children: ReactNode }) {
  return (
    <details className="group rounded-lg border">
      <summary className="flex list-none items-center gap-2 rounded-lg px-3 py-2 text-[0.8125rem] font-medium [&::-webkit-details-marker]:hidden">
        <ChevronRight className="size-3.5 shrink-0 text-muted-foreground transition-transform group-open:rotate-90" />
        {summary}
      </summary>
      <div className="px-3 pt-1 pb-3">{children}</div>
    </details>
  );
}
