import { Popover as Primitive } from "@base-ui/react/popover";
import { cn } from "./cn";
import { FLOATING, type StyledProps } from "./styled";

export const Popover = Primitive.Root;
export const PopoverTrigger = Primitive.Trigger;

export type Placement = Pick<Primitive.Positioner.Props, "side" | "align" | "sideOffset">;

export function PopoverContent({
  side,
  align,
  sideOffset = 6,
  className,
  ...props
}: StyledProps<typeof Primitive.Popup> & Placement) {
  return (
    <Primitive.Portal>
      <Primitive.Positioner className="z-50" side={side} align={align} sideOffset={sideOffset}>
        <Primitive.Popup className={cn(FLOATING, "w-72 p-3", className)} {...props} />
      </Primitive.Positioner>
    </Primitive.Portal>
  );
}
