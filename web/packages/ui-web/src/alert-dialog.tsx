import { AlertDialog as Primitive } from "@base-ui/react/alert-dialog";
import { Button, type ButtonProps } from "./button";
import { DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "./dialog";
import type { StyledProps } from "./styled";

export const AlertDialog = Primitive.Root;
export const AlertDialogTrigger = Primitive.Trigger;
export const AlertDialogHeader = DialogHeader;
export const AlertDialogTitle = DialogTitle;
export const AlertDialogDescription = DialogDescription;
export const AlertDialogFooter = DialogFooter;

/** Leaves the dialog open: the caller closes it once the action has succeeded. */
export const AlertDialogAction = Button;

export function AlertDialogContent(props: StyledProps<typeof Primitive.Popup>) {
  return <DialogContent showCloseButton={false} {...props} />;
}

export function AlertDialogCancel(props: ButtonProps) {
  return <Primitive.Close disabled={props.disabled} render={<Button variant="outline" {...props} />} />;
}
