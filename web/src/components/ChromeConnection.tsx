import { Button } from "@tavix/ui-web";
import { ExternalLink } from "lucide-react";
import { useState } from "react";
import { browser, useBrowser, type BrowserState } from "@/lib/bridge/browser";
import { deploymentLink } from "@/lib/bridge/transport";
import { useAction } from "@/lib/use-action";
import { ErrorLine } from "./ErrorLine";
import { Caption, Note } from "./PanelPage";

/** The browser extension's state, or null where this installation does not ship it. */
export function useChromeConnection(): BrowserState | null {
  const state = useBrowser();
  return state?.hostPath && state.extensionDir ? state : null;
}

export function ChromeConnection({ connected }: { connected: boolean }) {
  const [expanded, setExpanded] = useState(false);
  const [passed, setPassed] = useState(false);
  const test = useAction();
  const store = useAction();

  async function verify() {
    setPassed(false);
    await browser.verify();
    setPassed(true);
    setExpanded(false);
  }

  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center gap-2">
        <Caption title={connected ? "Extension connected" : "Extension not connected"} />
        {!connected && (
          <Button variant="outline" size="sm" aria-expanded={expanded} onClick={() => setExpanded(!expanded)}>
            Set up Chrome
          </Button>
        )}
        {(connected || expanded) && (
          <Button variant="outline" size="sm" disabled={test.busy} onClick={() => test.run(verify)}>
            {test.busy ? "Testing…" : "Test connection"}
          </Button>
        )}
      </div>
      {expanded && !connected && deploymentLink("extensionStorePage") && (
        <Button size="sm" className="self-start" onClick={() => store.run(browser.openStore)}>
          Open Chrome Web Store <ExternalLink />
        </Button>
      )}
      {passed && (
        <Note role="status">Connection test passed. Use Local machine to work in your Chrome tabs.</Note>
      )}
      <ErrorLine error={test.error || store.error} />
    </div>
  );
}
