import { commands } from "./bridge/bindings";

export const fetchRuntimeHealth = commands.runtimeHealth;
export const openExternal = commands.openExternal;
