import { cn } from "@tavix/ui-web";

/** The label of something in progress: a bright band sweeps across its letters. */
export function Shimmer({ label, className }: { label: string; className?: string }) {
  return <span className={cn("text-shimmer", className)}>{label}</span>;
}
