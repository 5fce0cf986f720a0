import { defineConfig } from "vitest/config";

export default defineConfig({
  cacheDir: "../../.cache/browser-tests",
  test: {
    include: ["**/*.test.ts"],
    globalSetup: "harness/build-interface.ts",
    // Every test has a driver and a browser of its own.
    maxWorkers: 3,
    testTimeout: 240_000,
    hookTimeout: 120_000,
    expect: { poll: { timeout: 30_000, interval: 100 } },
  },
});
