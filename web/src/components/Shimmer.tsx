import { cn } from "@tavix/ui-web";
import { shellDrawsGlInSoftware } from "@/lib/bridge/transport";

// Where GL is drawn in software, as the office learns from the shell, each step of the band costs a frame of the
// whole page, however small the label, and a full page's frame costs much there. The band then sweeps in 1.6 s,
// in the office's steps of 200 ms, and rests for 6.4 s: the labels cost the window a frame a second.
const IN_SOFTWARE = { animation: "shimmer-then-rest 8s steps(8) infinite" };
const sweep = shellDrawsGlInSoftware() ? IN_SOFTWARE : undefined;

/** The label of something in progress: a bright band sweeps across its letters. */
export function Shimmer({ label, className }: { label: string; className?: string }) {
  return (
    <span ref={keepTheBeat} className={cn("text-shimmer", className)} style={sweep}>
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
