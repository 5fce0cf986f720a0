import { ContextMenu as ContextPrimitive } from "@base-ui/react/context-menu";
import { Menu as Primitive } from "@base-ui/react/menu";
import { cn } from "./cn";
import type { Placement } from "./popover";
import { FLOATING, type StyledProps } from "./styled";

export const DropdownMenu = Primitive.Root;
export const DropdownMenuTrigger = Primitive.Trigger;

export function DropdownMenuContent({
  side,
  align = "start",
  sideOffset = 6,
  className,
  ...props
}: StyledProps<typeof Primitive.Popup> & Placement) {
  return (
    <Primitive.Portal>
      <Primitive.Positioner className="z-50 outline-none" side={side} align={align} sideOffset={sideOffset}>
        <Primitive.Popup
          className={cn(FLOATING, "max-h-(--available-height) min-w-44 overflow-y-auto p-1", className)}
          {...props}
        />
      </Primitive.Positioner>
    </Primitive.Portal>
  );
}

type MenuItemProps = StyledProps<typeof Primitive.Item> & { variant?: "default" | "destructive" };

export function DropdownMenuItem({ variant = "default", className, ...props }: MenuItemProps) {
  return (
    <Primitive.Item
      className={cn(
        "flex h-8 cursor-pointer items-center gap-2.5 rounded-lg px-2.5 outline-none select-none data-disabled:pointer-events-none data-disabled:opacity-50 [&_svg]:size-4 [&_svg]:shrink-0",
        variant === "destructive"
          ? "text-destructive data-highlighted:bg-destructive-fill/15"
          : "data-highlighted:bg-white/8 [&_svg]:text-muted-foreground",
        className,
      )}
      {...props}
    />
  );
}

export const ContextMenu = ContextPrimitive.Root;
export const ContextMenuTrigger = ContextPrimitive.Trigger;
export const ContextMenuContent = DropdownMenuContent;
export const ContextMenuItem = DropdownMenuItem;
