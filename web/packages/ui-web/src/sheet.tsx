import { Dialog as Primitive } from "@base-ui/react/dialog";
import { cn } from "./cn";
import { DialogCloseButton, DialogTitle } from "./dialog";
import { BACKDROP, type StyledProps } from "./styled";

export const Sheet = Primitive.Root;
export const SheetTitle = DialogTitle;

const SIDES = {
  right:
    "inset-y-0 right-0 w-full max-w-md border-l data-ending-style:translate-x-10 data-starting-style:translate-x-10",
  left: "inset-y-0 left-0 w-full max-w-md border-r data-ending-style:-translate-x-10 data-starting-style:-translate-x-10",
  top: "inset-x-0 top-0 border-b data-ending-style:-translate-y-10 data-starting-style:-translate-y-10",
  bottom: "inset-x-0 bottom-0 border-t data-ending-style:translate-y-10 data-starting-style:translate-y-10",
};

type SheetContentProps = StyledProps<typeof Primitive.Popup> & { side?: keyof typeof SIDES };

export function SheetContent({ side = "right", className, children, ...props }: SheetContentProps) {
  return (
    <Primitive.Portal>
      <Primitive.Backdrop className={cn(BACKDROP, "bg-overlay")} />
      <Primitive.Popup
        className={cn(
          "fixed z-50 flex flex-col border-white/10 bg-popover text-sm text-popover-foreground shadow-floating transition-[opacity,translate] duration-200 ease-out outline-none data-ending-style:opacity-0 data-starting-style:opacity-0",
          SIDES[side],
          className,
        )}
        {...props}
      >
        {children}
        <DialogCloseButton />
      </Primitive.Popup>
    </Primitive.Portal>
  );
}
