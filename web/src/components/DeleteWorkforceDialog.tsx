import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  AlertDialogTrigger,
} from "@tavix/ui-web";
import { useState, type ReactElement } from "react";
import { useAction } from "@/lib/use-action";
import { ErrorLine } from "./ErrorLine";

type Props = { name: string; description: string; onDelete: () => Promise<unknown>; trigger: ReactElement };

/** Confirms the removal of an agent or a team, and stays open until it has succeeded. */
export function DeleteWorkforceDialog({ name, description, onDelete, trigger }: Props) {
  const [open, setOpen] = useState(false);
  const { busy, error, setError, run } = useAction();

  function onOpenChange(next: boolean) {
    if (busy) return;
    setError("");
    setOpen(next);
  }

  async function remove() {
    await onDelete();
    setOpen(false);
  }

  return (
    <AlertDialog open={open} onOpenChange={onOpenChange}>
      <AlertDialogTrigger render={trigger} />
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle className="wrap-anywhere">Delete {name}?</AlertDialogTitle>
          <AlertDialogDescription>{description}</AlertDialogDescription>
        </AlertDialogHeader>
        <ErrorLine error={error && `Could not delete ${name}. Try again.`} />
        <AlertDialogFooter>
          <AlertDialogCancel disabled={busy}>Cancel</AlertDialogCancel>
          <AlertDialogAction variant="destructive" disabled={busy} onClick={() => run(remove)}>
            {busy ? "Deleting…" : "Delete"}
          </AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
