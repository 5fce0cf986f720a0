import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { checkout, interfaceFolder } from "./paths";

/** A development build: it takes any origin for the program's own, and React's warnings fail the tests. */
export default function buildInterface() {
  const vite = join(checkout, "node_modules/.bin/vite");
  execFileSync(
    process.execPath,
    [vite, "build", "web", "--outDir", interfaceFolder, "--emptyOutDir", "--logLevel", "error"],
    {
      cwd: checkout,
      env: { ...process.env, NODE_ENV: "development" },
      stdio: "inherit",
    },
  );
}
