import { cn } from "@tavix/ui-web";

/** The label of something in progress: a bright band sweeps across its letters. */
export function Shimmer({ label, className }: { label: string; className?: string }) {
  return (
    <span ref={keepTheBeat} className={cn("text-shimmer", className)}>
      {label}
    </span>
  );
}

/**
 * The band moves in steps, and every step costs the window a frame; shimmers that keep one beat share their
 * frames, where shimmers started at different moments would each add their own.
 */
function keepTheBeat(label: HTMLSpanElement | null) {
  for (const animation of label?.getAnimations?.() ?? []) animation.startTime = 0;
}
