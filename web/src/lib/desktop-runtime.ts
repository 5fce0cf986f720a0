import type { RuntimeHealth } from "./bridge/bindings";
import { invoke } from "./bridge/transport";

export const fetchRuntimeHealth = () => invoke<RuntimeHealth>("runtime_health");
export const openExternal = (url: string) => invoke("open_external", { url });
