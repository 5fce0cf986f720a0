import { defineConfig } from "vitest/config";

export default defineConfig({
  cacheDir: "../../.cache/window-tests",
  test: {
    include: ["**/*.test.ts"],
    // Every file has a display, a bus and a browser of its own.
    maxWorkers: 3,
    testTimeout: 240_000,
    hookTimeout: 120_000,
    expect: { poll: { timeout: 60_000, interval: 100 } },
  },
});
