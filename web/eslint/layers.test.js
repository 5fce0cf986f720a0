import path from "node:path";
import babelParser from "@babel/eslint-parser";
import { RuleTester } from "eslint";
import { describe, it } from "vitest";
import layers from "./layers.js";

RuleTester.describe = describe;
RuleTester.it = it;
RuleTester.itOnly = it.only;

const web = path.resolve(import.meta.dirname, "..");
const tester = new RuleTester({
  languageOptions: {
    parser: babelParser,
    parserOptions: {
      requireConfigFile: false,
      babelOptions: { babelrc: false, configFile: false, parserOpts: { plugins: ["typescript"] } },
    },
  },
});

const at = (file, code, messageId) => ({
  filename: path.join(web, file),
  code,
  ...(messageId && { errors: [{ messageId }] }),
});

tester.run("tavix/layers", layers, {
  valid: [
    at("src/pages/agents/AgentsPage.tsx", 'import { Button } from "@/components/ui/button";'),
    at("src/components/Card.ts", 'export type Page = typeof import("../lib/forms");'),
    at("src/lib/forms.test.ts", 'import { installFakeShell } from "@/test/fake-shell";'),
    at("src/test/page.ts", 'import { AgentsPage } from "@/pages/agents/AgentsPage";'),
  ],
  invalid: [
    at("src/lib/forms.ts", 'import { RelativeTime } from "../components/RelativeTime";', "upward"),
    at("src/components/Card.ts", 'const page = import("@/pages/agents/AgentsPage");', "upward"),
    at("src/components/Card.ts", 'export type Page = typeof import("../pages/agents/AgentsPage");', "upward"),
    at("packages/chat-ui/src/Copy.ts", 'import { snippet } from "../../../src/lib/snippet";', "upward"),
    at("src/lib/forms.ts", 'import { installFakeShell } from "@/test/fake-shell";', "testOnly"),
    at("src/components/Card.ts", 'export * from "../test/plans";', "testOnly"),
  ],
});
