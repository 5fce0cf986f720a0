import { useEffect, useState } from "react";
import { openExternal } from "../desktop-runtime";
import { ignoreFailure } from "../errors";
import { commands, type BrowserState } from "./bindings";
import { deploymentLink, hasShell } from "./transport";

export type { BrowserState } from "./bindings";

export const browser = {
  state: commands.browserState,
  openExtensions: commands.browserOpenExtensions,
  verify: commands.browserVerify,
  revealExtension: commands.browserRevealExtension,
  openStore: () => openExternal({ url: deploymentLink("extensionStorePage") }),
};

const POLL_MS = 5000;

const sameState = (a: BrowserState | null, b: BrowserState) =>
  a?.connected === b.connected && a.hostPath === b.hostPath && a.extensionDir === b.extensionDir;

/**
 * Polls, because the extension can connect while the settings are open. An answer like the last one keeps
 * the state as it is, so that the page is not drawn again every few seconds while nothing changes.
 */
export function useBrowser(): BrowserState | null {
  const [state, setState] = useState<BrowserState | null>(null);

  useEffect(() => {
    if (!hasShell()) return;
    const keep = (next: BrowserState) => setState((current) => (sameState(current, next) ? current : next));
    const load = () => browser.state().then(keep, ignoreFailure);
    void load();
    const timer = setInterval(load, POLL_MS);
    return () => clearInterval(timer);
  }, []);

  return state;
}
