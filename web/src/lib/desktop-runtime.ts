import { invoke } from "./bridge/transport";

export type RuntimeHealth = {
  mode: "local" | "remote";
  version: string;
  origin: string | null;
  rpcReady: boolean;
};

export const fetchRuntimeHealth = () => invoke<RuntimeHealth>("runtime_health");
export const openExternal = (url: string) => invoke("open_external", { url });
