import { cn } from "@tavix/ui-web";
import type { ComponentProps } from "react";
import { Link } from "react-router";

/** A link that can be disabled, as a button can. */
export function PageLink({
  disabled,
  className,
  ...props
}: ComponentProps<typeof Link> & { disabled: boolean }) {
  return (
    <Link
      {...props}
      aria-disabled={disabled || undefined}
      className={cn(className, disabled && "cursor-default opacity-50")}
      onClick={(event) => disabled && event.preventDefault()}
    />
  );
}
