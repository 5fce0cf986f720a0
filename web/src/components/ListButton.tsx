import { cn } from "@tavix/ui-web";
import type { ComponentProps } from "react";

/** A whole row of a list as one button. */
export function ListButton({ className, ...props }: ComponentProps<"button">) {
  return (
    <button
      type="button"
      className={cn(
        "flex w-full min-w-0 items-center gap-3 rounded-lg px-3 py-2.5 text-left text-sm -outline-offset-2 transition-colors hover:bg-white/5",
        className,
      )}
      {...props}
    />
  );
}
