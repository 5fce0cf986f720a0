import { Badge, Button } from "@tavix/ui-web";
import { useState } from "react";
import { Note } from "@/components/PanelPage";
import { chat, type SkervStatus } from "@/lib/bridge/chat";
import type { Run } from "@/lib/use-action";
import { useCheckOnFocus } from "@/lib/use-check-on-focus";
import { RowButton } from "./RowButton";

export function SkervIntegration({ run }: { run: Run }) {
  const [status, setStatus] = useState<SkervStatus | null>(null);
  const [busy, setBusy] = useState(false);
  useCheckOnFocus(() => busy || chat.skervStatus().then(setStatus, () => setStatus(null)));
  if (status === null || status === "unsupported") return null;

  async function act(work: () => Promise<unknown>) {
    setBusy(true);
    await run(work);
    setBusy(false);
  }

  return (
    <div className="flex items-center gap-2 border-b pb-3">
      <span className="font-medium">Skerv</span>
      {status === "connected" && <Badge variant="outline">Connected</Badge>}
      <span className="flex-1" />
      {status === "disconnected" && (
        <Button size="sm" disabled={busy} onClick={() => act(() => chat.skervConnect().then(setStatus))}>
          Connect Skerv
        </Button>
      )}
      {status === "notInstalled" ? (
        <Note>Not installed</Note>
      ) : (
        <RowButton disabled={busy} onClick={() => act(chat.skervOpen)}>
          Open Skerv
        </RowButton>
      )}
    </div>
  );
}
