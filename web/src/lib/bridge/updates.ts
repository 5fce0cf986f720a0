import { useEffect, useState } from "react";
import { ignoreFailure } from "../errors";
import { hasShellEvents, invoke, listen, release } from "./transport";

export type UpdatePhase =
  | "idle"
  | "checking"
  | "up-to-date"
  | "available"
  | "downloading"
  | "installing"
  | "ready-to-restart"
  | "error";

export type UpdateStatus = {
  phase: UpdatePhase;
  currentVersion: string;
  availableVersion?: string | null;
  percent?: number | null;
  message?: string | null;
  checkedAt?: string | null;
};

export const updates = {
  state: () => invoke<UpdateStatus>("update_state"),
  check: () => invoke<UpdateStatus>("update_check"),
  install: () => invoke("update_install"),
  onState: (handler: (status: UpdateStatus) => void) => listen("update://state", handler),
};

/** The release that is waiting to replace the running one, if any. */
export function pendingVersion(status: UpdateStatus | null): string | undefined {
  const version = status?.availableVersion;
  return version && version !== status.currentVersion ? version : undefined;
}

export function updateBlocksApp(status: UpdateStatus | null): boolean {
  if (!status || pendingVersion(status)) return true;
  if (["available", "downloading", "installing"].includes(status.phase)) return true;
  return ["idle", "checking"].includes(status.phase) && !status.checkedAt;
}

export function useUpdates(): UpdateStatus | null {
  const [status, setStatus] = useState<UpdateStatus | null>(null);

  useEffect(() => {
    if (!hasShellEvents()) return;
    const subscription = updates.onState(setStatus);
    // The snapshot may be older than an event that overtook it, so it only fills a gap.
    subscription
      .then(updates.state, updates.state)
      .then((snapshot) => setStatus((current) => current ?? snapshot), ignoreFailure);
    return () => release(subscription);
  }, []);

  return status;
}
