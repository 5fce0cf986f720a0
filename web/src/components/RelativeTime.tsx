import { formatRelativeTime } from "@/lib/relative-time";

/** The time at the end of a row. */
export function RelativeTime({ stamp }: { stamp: string }) {
  return (
    <time dateTime={stamp} className="ml-auto shrink-0 text-xs text-muted-foreground">
      {formatRelativeTime(stamp)}
    </time>
  );
}
