import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { checkout, interfaceFolder } from "./paths";

export function buildInterfaceInto(folder: string, mode: "development" | "production") {
  const vite = join(checkout, "node_modules/.bin/vite");
  execFileSync(
    process.execPath,
    [vite, "build", "web", "--outDir", folder, "--emptyOutDir", "--logLevel", "error"],
    {
      cwd: checkout,
      env: { ...process.env, NODE_ENV: mode },
      stdio: "inherit",
    },
  );
}

/** A development build: it takes any origin for the program's own, and React's warnings fail the tests. */
export default function buildInterface() {
  buildInterfaceInto(interfaceFolder, "development");
}
