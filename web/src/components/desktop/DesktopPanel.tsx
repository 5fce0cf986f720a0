import { Button, cn } from "@tavix/ui-web";
import { Eye, MousePointer2, RotateCw, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { type DesktopStatus, postDesktopMessage, readDesktopMessage } from "./messages";

const STATUS: Record<DesktopStatus, { label: string; dot: string }> = {
  connecting: { label: "Connecting", dot: "bg-warning" },
  connected: { label: "Live", dot: "bg-success" },
  disconnected: { label: "Offline", dot: "bg-destructive" },
};

type DesktopPanelProps = {
  url: string;
  onClose: () => void;
  agentWorking: boolean;
  /** Classes that size and place the panel. */
  layout?: string;
};

/** The live screen of an agent's computer, with the controls to take it over and hand it back. */
export function DesktopPanel(props: DesktopPanelProps) {
  return <DesktopView key={props.url} {...props} />;
}

function DesktopView({ url, onClose, agentWorking, layout = "hidden w-[560px] lg:flex" }: DesktopPanelProps) {
  const frame = useRef<HTMLIFrameElement>(null);
  const [status, setStatus] = useState<DesktopStatus>("connecting");
  const [driving, setDriving] = useState(false);
  const [reloads, setReloads] = useState(0);
  const controllable = url.startsWith("/novnc");
  const offline = controllable && status === "disconnected";

  useEffect(() => {
    const onMessage = (event: MessageEvent) => {
      const message = readDesktopMessage(event, frame.current?.contentWindow);
      if (message?.type === "status") setStatus(message.status);
    };
    window.addEventListener("message", onMessage);
    return () => window.removeEventListener("message", onMessage);
  }, []);

  // Control taken while the page was still loading has not reached it, so it is repeated on connecting.
  const connected = status === "connected";
  useEffect(() => {
    if (driving && connected)
      postDesktopMessage(frame.current?.contentWindow, { type: "viewOnly", value: false });
  }, [driving, connected]);

  function toggleControl() {
    if (driving) postDesktopMessage(frame.current?.contentWindow, { type: "viewOnly", value: true });
    setDriving(!driving);
  }

  function reconnect() {
    setStatus("connecting");
    setDriving(false);
    setReloads(reloads + 1);
  }

  return (
    <section
      aria-label="Desktop"
      className={cn(
        "flex min-h-0 min-w-0 flex-col gap-2 rounded-xl border border-border bg-card p-2",
        layout,
      )}
    >
      <header className="flex flex-wrap items-center gap-x-2 gap-y-1 pl-2">
        <h2 className="text-sm font-medium">Desktop</h2>
        {controllable && (
          <span
            role="img"
            title={STATUS[status].label}
            aria-label={STATUS[status].label}
            className={cn("size-2 rounded-full", STATUS[status].dot)}
          />
        )}
        {offline && <span className="text-xs text-muted-foreground">Offline</span>}
        {driving && agentWorking && <span className="text-xs text-warning">Agent working</span>}
        <div className="ml-auto flex items-center gap-1">
          {offline && (
            <Button variant="ghost" size="sm" onClick={reconnect}>
              <RotateCw /> Reconnect
            </Button>
          )}
          {driving && (
            <Button
              variant="ghost"
              size="sm"
              onClick={() => postDesktopMessage(frame.current?.contentWindow, { type: "ctrlAltDel" })}
            >
              Ctrl-Alt-Del
            </Button>
          )}
          {controllable && (
            <Button
              variant={driving ? "default" : "outline"}
              size="sm"
              aria-pressed={driving}
              onClick={toggleControl}
            >
              {driving ? <Eye /> : <MousePointer2 />}
              {driving ? "View only" : "Take control"}
            </Button>
          )}
          <Button variant="ghost" size="icon-sm" title="Close" aria-label="Close desktop" onClick={onClose}>
            <X />
          </Button>
        </div>
      </header>
      <iframe
        key={reloads}
        ref={frame}
        src={url}
        title="Agent desktop"
        className={cn(
          "min-h-0 w-full flex-1 rounded-lg border bg-black",
          driving ? "border-primary" : "border-border",
        )}
      />
    </section>
  );
}
