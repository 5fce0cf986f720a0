import { Dialog as Primitive } from "@base-ui/react/dialog";
import { X } from "lucide-react";
import { Button } from "./button";
import { cn } from "./cn";
import { BACKDROP, MODAL, styled, type StyledProps } from "./styled";

export const Dialog = Primitive.Root;
export const DialogHeader = styled("div", "flex flex-col gap-1.5 pr-6");
export const DialogTitle = styled(Primitive.Title, "text-base leading-snug font-semibold tracking-tight");
export const DialogDescription = styled(Primitive.Description, "text-sm text-muted-foreground");
export const DialogFooter = styled(
  "div",
  "sticky -bottom-5 -mx-5 -mb-5 flex flex-col-reverse gap-2 border-t bg-muted px-5 py-3.5 sm:flex-row sm:items-center sm:justify-end",
);

export function DialogCloseButton({ className }: { className?: string }) {
  return (
    <Primitive.Close
      render={<Button variant="ghost" size="icon-sm" className={cn("absolute top-3 right-3", className)} />}
    >
      <X />
      <span className="sr-only">Close</span>
    </Primitive.Close>
  );
}

type DialogContentProps = StyledProps<typeof Primitive.Popup> & { showCloseButton?: boolean };

export function DialogContent({ showCloseButton = true, className, children, ...props }: DialogContentProps) {
  return (
    <Primitive.Portal>
      <Primitive.Backdrop forceRender className={BACKDROP} />
      <Primitive.Popup className={cn(MODAL, className)} {...props}>
        {children}
        {showCloseButton && <DialogCloseButton />}
      </Primitive.Popup>
    </Primitive.Portal>
  );
}
