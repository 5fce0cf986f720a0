import { hasShell, invoke } from "./bridge/transport";

export type RuntimeHealth = {
  mode: "local" | "remote";
  version: string;
  origin: string | null;
  rpcReady: boolean;
};

const ASSET_SCHEME = "tavix:";

/** Whether this is the program's own page, as opposed to one that an outside server delivered. */
export function isDesktopRuntimePage(): boolean {
  return hasShell() && (import.meta.env.DEV || location.protocol === ASSET_SCHEME);
}

export const fetchRuntimeHealth = () => invoke<RuntimeHealth>("runtime_health");
export const openExternal = (url: string) => invoke("open_external", { url });
