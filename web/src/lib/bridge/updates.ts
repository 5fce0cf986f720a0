import { useEffect, useState } from "react";
import { ignoreFailure } from "../errors";
import { commands, events, type UpdateState } from "./bindings";
import { hasShellEvents, release } from "./transport";

export type { UpdateState } from "./bindings";
export type UpdatePhase = UpdateState["phase"];

export const updates = {
  state: commands.updateState,
  check: commands.updateCheck,
  install: commands.updateInstall,
  onState: events.updateState,
};

/** The release that is waiting to replace the running one, if any. */
export function pendingVersion(status: UpdateState | null): string | undefined {
  const version = status?.availableVersion;
  return version && version !== status.currentVersion ? version : undefined;
}

export function updateBlocksApp(status: UpdateState | null): boolean {
  if (!status || pendingVersion(status)) return true;
  if (["available", "downloading", "installing"].includes(status.phase)) return true;
  return ["idle", "checking"].includes(status.phase) && !status.checkedAt;
}

export function useUpdates(): UpdateState | null {
  const [status, setStatus] = useState<UpdateState | null>(null);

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
