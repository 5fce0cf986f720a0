import { cn } from "@tavix/ui-web";
import type { ComponentProps } from "react";

const BOX =
  "col-start-1 row-start-1 max-h-40 min-h-9 min-w-0 px-2 py-2 text-sm leading-5 wrap-anywhere whitespace-pre-wrap";

/** A text field that grows with its content: an unseen copy of the text sizes it, so nothing is measured. */
export function ComposerTextarea({
  className,
  hidden,
  ...props
}: ComponentProps<"textarea"> & { value: string }) {
  return (
    <div hidden={hidden} className="grid min-w-0 flex-1">
      <div aria-hidden className={cn(BOX, className, "invisible overflow-hidden")}>
        {props.value + " "}
      </div>
      <textarea
        rows={1}
        className={cn(
          BOX,
          "resize-none bg-transparent outline-none placeholder:text-faint-foreground disabled:opacity-50",
          className,
        )}
        {...props}
      />
    </div>
  );
}
