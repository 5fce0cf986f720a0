import { defineConfig } from "vitest/config";

export default defineConfig({
  cacheDir: "../../.cache/interface-bench",
  test: {
    include: ["*.bench.ts"],
    // One at a time, so that the figures do not disturb one another.
    maxWorkers: 1,
    testTimeout: 600_000,
    hookTimeout: 300_000,
  },
});
