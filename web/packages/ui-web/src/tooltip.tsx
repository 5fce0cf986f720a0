import { Tooltip as Primitive } from "@base-ui/react/tooltip";
import { createContext, use } from "react";
import { cn } from "./cn";
import type { Placement } from "./popover";
import { FLOATING, type StyledProps } from "./styled";

export type TooltipSide = NonNullable<Placement["side"]>;

const DefaultSide = createContext<TooltipSide>("top");

export const Tooltip = Primitive.Root;
export const TooltipTrigger = Primitive.Trigger;

export function TooltipProvider({
  delay = 0,
  side = "top",
  ...props
}: Primitive.Provider.Props & { side?: TooltipSide }) {
  return (
    <DefaultSide value={side}>
      <Primitive.Provider delay={delay} {...props} />
    </DefaultSide>
  );
}

export function TooltipContent({
  side,
  align,
  sideOffset = 4,
  className,
  ...props
}: StyledProps<typeof Primitive.Popup> & Placement) {
  const defaultSide = use(DefaultSide);
  return (
    <Primitive.Portal>
      <Primitive.Positioner className="z-50" side={side ?? defaultSide} align={align} sideOffset={sideOffset}>
        <Primitive.Popup
          className={cn(FLOATING, "max-w-xs rounded-md bg-glass-fill px-2 py-1 text-xs", className)}
          {...props}
        />
      </Primitive.Positioner>
    </Primitive.Portal>
  );
}
