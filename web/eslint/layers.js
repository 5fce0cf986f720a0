// Which folder of the interface may import which: pages import components, components import lib, the
// packages import nothing from web/src, and only tests import the test helpers of web/src/test. An import is
// resolved to a file first, so that "@/lib/x", "../lib/x", a dynamic import() and a type's import("…") are
// judged alike.
import path from "node:path";

const web = path.resolve(import.meta.dirname, "..");
const source = path.join(web, "src");

// From the bottom up; each may import those below it and itself.
const order = ["lib", "components", "pages", "app"];

function zoneOf(file) {
  const relative = path.relative(web, file).split(path.sep);
  if (relative[0] === "packages") return "packages";
  if (relative[0] !== "src") return undefined;
  if (relative.length === 2) return "app";
  return relative[1] === "test" ? "test" : order.includes(relative[1]) ? relative[1] : "app";
}

function resolve(specifier, importer) {
  if (specifier.startsWith("@/")) return path.join(source, specifier.slice(2));
  if (specifier.startsWith("@tavix/")) return path.join(web, "packages", specifier.slice("@tavix/".length));
  if (specifier.startsWith(".")) return path.resolve(path.dirname(importer), specifier);
  return undefined;
}

const isTest = (file) => /\.test\.tsx?$/.test(file) || zoneOf(file) === "test";

function breach(from, to) {
  if (from === "packages") return to !== "packages" && to !== undefined;
  if (!order.includes(from) || !order.includes(to)) return false;
  return order.indexOf(to) > order.indexOf(from);
}

export default {
  meta: {
    type: "problem",
    docs: {
      description: "Pages import components, components import lib, and packages import nothing from src",
    },
    schema: [],
    messages: {
      upward:
        '{{from}} may not import "{{specifier}}" ({{to}}): pages import components, components import lib, ' +
        "and web/packages import nothing from web/src",
      testOnly: '{{from}} may not import "{{specifier}}" (web/src/test): only tests import the test helpers',
    },
  },
  create(context) {
    const importer = context.filename;
    const from = zoneOf(importer);
    if (from === undefined) return {};
    const zone = (name) =>
      name === "packages" ? "web/packages" : name === "app" ? "web/src" : `web/src/${name}`;
    const check = (node) => {
      if (node?.type !== "Literal" || typeof node.value !== "string") return;
      const target = resolve(node.value, importer);
      if (target === undefined) return;
      const to = zoneOf(target);
      const data = { from: zone(from), to: zone(to), specifier: node.value };
      if (to === "test" && !isTest(importer)) context.report({ node, messageId: "testOnly", data });
      else if (breach(from, to)) context.report({ node, messageId: "upward", data });
    };
    return {
      ImportDeclaration: (node) => check(node.source),
      ExportNamedDeclaration: (node) => check(node.source),
      ExportAllDeclaration: (node) => check(node.source),
      ImportExpression: (node) => check(node.source),
      TSImportType: (node) => check(node.source ?? node.argument),
    };
  },
};
