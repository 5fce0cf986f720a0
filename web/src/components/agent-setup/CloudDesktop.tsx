import { Button } from "@tavix/ui-web";
import { MonitorPlay } from "lucide-react";
import { useState } from "react";
import { chat, type Bot } from "@/lib/bridge/chat";
import type { Action } from "@/lib/use-action";
import { useLive } from "@/lib/use-live";

type Props = { bot: Bot; action: Action; onReleased: () => void };

export function CloudDesktop({ bot: { id, sandbox }, action, onReleased }: Props) {
  const settings = useLive(chat.getSettings).data;
  const [released, setReleased] = useState(false);
  if (released || !settings?.hasE2bKey || sandbox.provider !== "e2b" || !sandbox.e2b.sandboxId) return null;

  async function release() {
    await chat.releaseBotE2b({ botId: id });
    setReleased(true);
    onReleased();
  }

  return (
    <div className="flex gap-2">
      <Button
        variant="outline"
        size="sm"
        disabled={action.busy}
        onClick={() => action.run(() => chat.botE2bLiveView({ botId: id }))}
      >
        <MonitorPlay /> Live view
      </Button>
      <Button variant="ghost" size="sm" disabled={action.busy} onClick={() => action.run(release)}>
        Release desktop
      </Button>
    </div>
  );
}
