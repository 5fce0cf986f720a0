import { botColors } from "@tavix/ui-tokens";
import { cn } from "@tavix/ui-web";

export function BrandMark({ className }: { className?: string }) {
  return (
    <svg aria-hidden viewBox="0 0 32 32" className={cn("size-12 shrink-0", className)}>
      <rect
        x="0.5"
        y="0.5"
        width="31"
        height="31"
        rx="8"
        className="fill-popover stroke-glass-stroke"
        strokeWidth="0.7"
      />
      <path d="M9 10.5h14M16 10.5V23" className="stroke-foreground" strokeWidth="3.2" strokeLinecap="round" />
      <circle cx="22.5" cy="22" r="2.2" fill={botColors[0]} />
    </svg>
  );
}
