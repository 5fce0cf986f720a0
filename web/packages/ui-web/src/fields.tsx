import { Switch as SwitchPrimitive } from "@base-ui/react/switch";
import { ChevronDown } from "lucide-react";
import type { ComponentProps } from "react";
import { cn } from "./cn";
import { FIELD, styled, type StyledProps } from "./styled";

export const Label = styled("label", "flex items-center gap-2 text-[0.8125rem] font-medium select-none");
export const Textarea = styled("textarea", FIELD, "block min-h-20 px-3 py-2 leading-relaxed");
export const NativeSelectOption = styled(
  "option",
  "bg-popover text-popover-foreground disabled:text-faint-foreground",
);
export const NativeSelectOptGroup = styled("optgroup", "bg-popover text-muted-foreground");

type NativeSelectProps = Omit<ComponentProps<"select">, "size"> & { size?: "sm" | "default" };

/** `className` goes to the frame around the select, which is what a layout sizes. */
export function NativeSelect({ size, className, ...props }: NativeSelectProps) {
  return (
    <div className={cn("relative min-w-0", className)}>
      <select
        className={cn(
          FIELD,
          "block appearance-none truncate pr-8",
          size === "sm" ? "h-7 rounded-md pl-2.5 text-[0.8125rem]" : "h-9 pl-3",
        )}
        {...props}
      />
      <ChevronDown className="pointer-events-none absolute top-1/2 right-2.5 size-3.5 -translate-y-1/2 text-muted-foreground" />
    </div>
  );
}

export function Switch({ className, ...props }: StyledProps<typeof SwitchPrimitive.Root>) {
  return (
    <SwitchPrimitive.Root
      className={cn(
        "inline-flex h-5 w-9 shrink-0 cursor-pointer items-center rounded-full bg-accent p-0.5 transition-colors data-checked:bg-success data-disabled:pointer-events-none data-disabled:opacity-50",
        className,
      )}
      {...props}
    >
      <SwitchPrimitive.Thumb className="size-4 rounded-full bg-primary shadow-sm transition-transform data-checked:translate-x-4" />
    </SwitchPrimitive.Root>
  );
}
