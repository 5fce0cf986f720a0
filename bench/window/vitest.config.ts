import { defineConfig } from "vitest/config";

export default defineConfig({
  cacheDir: "../../.cache/window-bench",
  test: {
    include: ["*.bench.ts"],
    testTimeout: 600_000,
    hookTimeout: 120_000,
  },
});
