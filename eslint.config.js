// The interface's lint: the rules of hooks, and which folder of web/ may import which.
import babelParser from "@babel/eslint-parser";
import reactHooks from "eslint-plugin-react-hooks";
import { defineConfig } from "eslint/config";
import layers from "./web/eslint/layers.js";

export default defineConfig([
  { ignores: ["web/dist/"] },
  ...[
    ["web/**/*.{js,ts}", ["typescript"]],
    ["web/**/*.tsx", ["typescript", "jsx"]],
  ].map(([files, plugins]) => ({
    files: [files],
    languageOptions: {
      // Babel reads TypeScript without the compiler's JavaScript interface, which the typechecker no longer has.
      parser: babelParser,
      parserOptions: {
        requireConfigFile: false,
        babelOptions: { babelrc: false, configFile: false, parserOpts: { plugins } },
      },
    },
    linterOptions: { reportUnusedDisableDirectives: "error" },
  })),
  reactHooks.configs.flat.recommended,
  {
    rules: {
      // Warnings fail the check as well, so the one rule that warns by default is an error here.
      "react-hooks/exhaustive-deps": "error",
      // A compiler rule that takes a ref read through a hook's returned object, such as `view.card`, for a ref
      // read during render. This interface is not built with the React Compiler.
      "react-hooks/refs": "off",
      // Advice on render cost, which flags state that an effect derives on purpose.
      "react-hooks/set-state-in-effect": "off",
    },
  },
  {
    // These utilities give the margin or the border to every child but the last (or the first), a rule that WebKit
    // tries on every element of the page: then each element added or removed anywhere restyles the whole of the
    // sibling before it, such as a long message. A rule on the children after the first, `[&>*+*]:`, does not.
    files: ["web/**/*.{ts,tsx}"],
    rules: {
      "no-restricted-syntax": [
        "error",
        ...["Literal[value", "TemplateElement[value.raw"].map((node) => ({
          selector: `${node}=/(^|[\\s:])-?(space-[xy]-|divide-)|\\*:(first|last|only|odd|even|nth-)/]`,
          message:
            "Part the children with `[&>*+*]:` instead: this rule makes WebKit restyle whole neighbours.",
        })),
      ],
    },
  },
  {
    files: ["web/**/*.{ts,tsx}"],
    plugins: { tavix: { rules: { layers } } },
    rules: { "tavix/layers": "error" },
  },
]);
