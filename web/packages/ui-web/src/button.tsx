import { useRender } from "@base-ui/react/use-render";
import { cva, type VariantProps } from "class-variance-authority";
import { cn } from "./cn";

const variants = cva(
  "inline-flex shrink-0 items-center justify-center gap-1.5 rounded-lg border border-transparent text-sm font-medium whitespace-nowrap transition-colors select-none disabled:pointer-events-none disabled:opacity-50 [&_svg]:pointer-events-none [&_svg]:shrink-0 [:where(&)_svg]:size-4",
  {
    variants: {
      variant: {
        default: "bg-primary text-primary-foreground hover:bg-primary/85",
        outline: "border-white/12 bg-white/3 text-foreground hover:bg-white/8 aria-expanded:bg-white/8",
        secondary: "bg-secondary text-secondary-foreground hover:bg-accent",
        ghost:
          "text-muted-foreground hover:bg-white/8 hover:text-foreground aria-expanded:bg-white/8 aria-expanded:text-foreground",
        destructive: "bg-destructive-fill/15 text-destructive hover:bg-destructive-fill/25",
        link: "text-link underline-offset-4 hover:underline",
        text: "font-normal text-muted-foreground hover:text-foreground",
      },
      size: {
        default: "h-8 px-3",
        xs: "h-6 gap-1 rounded-md px-2 text-xs [&_svg]:size-3",
        sm: "h-7 rounded-md px-2.5 text-[0.8125rem] [&_svg]:size-3.5",
        lg: "h-9 px-4",
        xl: "h-12 gap-2 rounded-xl px-5 text-base",
        icon: "size-8",
        "icon-xs": "size-6 rounded-md [&_svg]:size-3.5",
        "icon-sm": "size-7 rounded-md",
        "icon-lg": "size-9",
      },
    },
    compoundVariants: [{ variant: "text", className: "h-auto p-0" }],
    defaultVariants: { variant: "default", size: "default" },
  },
);

type ButtonVariants = VariantProps<typeof variants>;
export type ButtonProps = useRender.ComponentProps<"button"> & ButtonVariants;

export function buttonVariants({
  className,
  ...options
}: ButtonVariants & { className?: string } = {}): string {
  return cn(variants(options), className);
}

/** With `render={<Link to="…" />}` it is a real link that only looks like a button. */
export function Button({ render, ref, variant, size, className, ...props }: ButtonProps) {
  return useRender({
    defaultTagName: "button",
    render,
    ref,
    props: { ...props, className: buttonVariants({ variant, size, className }) },
  });
}
