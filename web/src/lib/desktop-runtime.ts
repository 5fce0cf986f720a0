import { commands } from "./bridge/bindings";
import { direct } from "./bridge/transport";

export const fetchRuntimeHealth = direct(commands.runtimeHealth);
export const openExternal = direct(commands.openExternal);
