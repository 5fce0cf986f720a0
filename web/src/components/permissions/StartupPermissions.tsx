import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@tavix/ui-web";
import { useState } from "react";
import { readStored, writeStored } from "@/lib/storage";
import { PermissionRows } from "./PermissionRows";
import { usePermissions } from "./use-permissions";

const SEEN_KEY = "tavix.system-permissions.seen-v1";

/** Asks for the missing permissions at every start, until it has been dismissed once. */
export function StartupPermissions() {
  const permissions = usePermissions();
  const [dismissed, setDismissed] = useState(() => readStored(SEEN_KEY) === "1");
  if (!permissions) return null;
  const missing = permissions.visible.some(({ key }) => !permissions.state[key]);

  function dismiss() {
    setDismissed(true);
    writeStored(SEEN_KEY, "1");
  }

  return (
    <Dialog open={missing && !dismissed} onOpenChange={dismiss}>
      <DialogContent className="sm:max-w-md">
        <DialogHeader>
          <DialogTitle>Desktop permissions</DialogTitle>
          <DialogDescription>Enable the features you want to use.</DialogDescription>
        </DialogHeader>
        <PermissionRows permissions={permissions} />
        <DialogFooter>
          <Button onClick={dismiss}>Continue</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
