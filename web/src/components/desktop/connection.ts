export type DesktopConnection = {
  socketUrl: string;
  password: string | undefined;
  viewOnly: boolean;
  scale: boolean;
};

/** The last value of a parameter anywhere in the address, so one in the fragment overrides the query. */
function parameter(address: string, name: string): string | undefined {
  const value = [...address.matchAll(new RegExp(`[?&]${name}=([^&#]*)`, "g"))].at(-1)?.[1];
  return value === undefined ? undefined : decodeURIComponent(value);
}

/** How the desktop page at `address` connects. Throws when a value is not validly encoded. */
export function desktopConnection(address: string): DesktopConnection {
  const page = new URL(address);
  const secure = parameter(address, "secure");
  const scheme = (secure === undefined ? page.protocol === "https:" : secure === "1") ? "wss" : "ws";
  const host = parameter(address, "host") ?? page.hostname;
  const port = parameter(address, "port");
  const path = parameter(address, "path") ?? "websockify";
  return {
    socketUrl: `${scheme}://${host}${port ? `:${port}` : ""}/${path}`,
    password: parameter(address, "password"),
    viewOnly: parameter(address, "view_only") !== "false",
    scale: parameter(address, "scale") === "1",
  };
}
