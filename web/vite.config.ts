import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";
import { darkTokens, tokenStyleSheet } from "./packages/ui-tokens/src/index.ts";

const here = (path: string) => decodeURIComponent(new URL(path, import.meta.url).pathname);

/** Writes the palette into the document itself, so that the very first paint is already dark. */
const designTokens: Plugin = {
  name: "tavix-design-tokens",
  transformIndexHtml: () => [{ tag: "style", children: tokenStyleSheet(darkTokens), injectTo: "head" }],
};

export default defineConfig({
  plugins: [react(), tailwindcss(), designTokens],
  cacheDir: here("../.cache/vite"),
  resolve: {
    alias: [
      { find: /^@\//, replacement: here("./src/") },
      { find: /^@tavix\/([\w-]+)$/, replacement: here("./packages/") + "$1/src/index.ts" },
    ],
  },
  build: {
    target: "safari16.4",
    sourcemap: false,
    reportCompressedSize: false,
    chunkSizeWarningLimit: 2000,
    rolldownOptions: { input: [here("./index.html"), here("./novnc/tavix.html")] },
  },
  test: {
    environment: "jsdom",
    include: ["{src,packages}/**/*.test.{ts,tsx}", "eslint/**/*.test.js"],
    setupFiles: ["src/test/setup.ts"],
    testTimeout: 60_000,
  },
});
