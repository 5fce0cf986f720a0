/** The script of "/novnc/tavix.html": it draws the remote screen and leaves every control to the panel. */
import RFB from "@novnc/novnc";
import { desktopConnection } from "./connection";
import { type DesktopStatus, postDesktopMessage, readDesktopMessage } from "./messages";

function report(status: DesktopStatus): void {
  postDesktopMessage(window.parent, { type: "status", status });
}

function connect(screen: HTMLElement): void {
  const { socketUrl, password, viewOnly, scale } = desktopConnection(window.location.href);
  const client = new RFB(screen, socketUrl, { credentials: { password } });
  client.viewOnly = viewOnly;
  client.scaleViewport = scale;
  client.background = "#000";
  client.addEventListener("connect", () => report("connected"));
  client.addEventListener("disconnect", () => report("disconnected"));
  client.addEventListener("securityfailure", () => report("disconnected"));

  window.addEventListener("message", (event) => {
    const message = readDesktopMessage(event, window.parent);
    if (message?.type === "ctrlAltDel") client.sendCtrlAltDel();
    if (message?.type === "viewOnly") {
      client.viewOnly = message.value;
      if (!message.value) client.focus();
    }
  });
}

report("connecting");
try {
  connect(document.getElementById("screen")!);
} catch {
  // A malformed address fails before there is a client to say so.
  report("disconnected");
}
