import { createElement, type ComponentProps, type ElementType } from "react";
import { cn } from "./cn";

/** The properties of a primitive, with `className` narrowed to plain text so that it can be merged. */
export type StyledProps<T extends ElementType> = Omit<ComponentProps<T>, "className"> & {
  className?: string;
};

/** A primitive with default classes that the caller's own classes override. */
export function styled<T extends ElementType>(element: T, ...classes: string[]) {
  return function Styled({ className, ...props }: StyledProps<T>) {
    return createElement(element, { ...props, className: cn(classes, className) });
  };
}

const POP =
  "transition-[opacity,scale] duration-150 ease-out data-ending-style:scale-97 data-ending-style:opacity-0 data-starting-style:scale-97 data-starting-style:opacity-0";

export const BACKDROP =
  "fixed inset-0 z-50 bg-black/60 transition-opacity duration-150 data-ending-style:opacity-0 data-starting-style:opacity-0";

export const MODAL = `fixed top-1/2 left-1/2 z-50 flex max-h-[calc(100dvh-2rem)] w-full max-w-[calc(100%-2rem)] -translate-1/2 flex-col gap-4 overflow-y-auto rounded-2xl border border-white/10 bg-dialog p-5 text-sm text-foreground shadow-floating outline-none *:shrink-0 sm:max-w-sm ${POP}`;

export const FLOATING = `origin-(--transform-origin) rounded-xl border border-white/10 bg-popover text-sm text-popover-foreground shadow-floating outline-none ${POP}`;

export const FIELD =
  "w-full min-w-0 rounded-lg border border-input bg-muted text-sm text-foreground transition-[border-color,box-shadow] outline-none placeholder:text-faint-foreground hover:border-accent focus-visible:border-ring/70 focus-visible:ring-3 focus-visible:ring-ring/15 disabled:pointer-events-none disabled:opacity-50 aria-invalid:border-destructive/70";
