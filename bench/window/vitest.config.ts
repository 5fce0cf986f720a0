import { defineConfig } from "vitest/config";

export default defineConfig({
  cacheDir: "../../.cache/window-bench",
  test: {
    include: ["*.bench.ts"],
    // One at a time, so that no benchmark weighs on another.
    fileParallelism: false,
    testTimeout: 600_000,
    hookTimeout: 120_000,
  },
});
