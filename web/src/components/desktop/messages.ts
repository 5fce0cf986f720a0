/** The window messages between the desktop panel and the page in its frame. */

export type DesktopStatus = "connecting" | "connected" | "disconnected";

export type DesktopMessage =
  { type: "viewOnly"; value: boolean } | { type: "ctrlAltDel" } | { type: "status"; status: DesktopStatus };

/** As a target origin, "/" stands for the sender's own. */
const OWN_ORIGIN = "/";

export function postDesktopMessage(peer: Window | null | undefined, message: DesktopMessage): void {
  peer?.postMessage({ tavix: "desktop", ...message }, OWN_ORIGIN);
}

/** The message in `event`, or null when it has another shape or does not come from `peer`. */
export function readDesktopMessage(
  event: MessageEvent,
  peer: Window | null | undefined,
): DesktopMessage | null {
  if (!peer || event.source !== peer || event.data?.tavix !== "desktop") return null;
  const { type, value, status } = event.data;
  if (type === "viewOnly" && typeof value === "boolean") return { type, value };
  if (type === "ctrlAltDel") return { type };
  if (type === "status" && ["connecting", "connected", "disconnected"].includes(status))
    return { type, status };
  return null;
}
