import { useEffect, useState } from "react";
import { openExternal } from "../desktop-runtime";
import { ignoreFailure } from "../errors";
import { commands, type BrowserState } from "./bindings";
import { deploymentLink, direct, hasShell } from "./transport";

export type { BrowserState } from "./bindings";

export const browser = {
  state: direct(commands.browserState),
  openExtensions: direct(commands.browserOpenExtensions),
  verify: direct(commands.browserVerify),
  revealExtension: direct(commands.browserRevealExtension),
  openStore: () => openExternal(deploymentLink("extensionStorePage")),
};

const POLL_MS = 5000;

/** Polls, because the extension can connect while the settings are open. */
export function useBrowser(): BrowserState | null {
  const [state, setState] = useState<BrowserState | null>(null);

  useEffect(() => {
    if (!hasShell()) return;
    const load = () => browser.state().then(setState, ignoreFailure);
    void load();
    const timer = setInterval(load, POLL_MS);
    return () => clearInterval(timer);
  }, []);

  return state;
}
