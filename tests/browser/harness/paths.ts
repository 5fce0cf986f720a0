import { resolve } from "node:path";

export const checkout = resolve(import.meta.dirname, "../../..");
export const programFolder = resolve(checkout, process.env.TAVIX_BIN_DIR ?? "build/bin");
export const interfaceFolder = resolve(checkout, ".cache/browser-tests/interface");
