import { memo, use, type CSSProperties } from "react";
import type { ExtraProps } from "react-markdown";
import { MessageContext } from "./context";
import { CopyButton } from "./CopyButton";
import { useDiagram } from "./diagram/use-diagram";
import { isFenceComplete, isMermaidFence } from "./fences";
import { findAll, sourceOf, textOf } from "./tree";

const CORNER_BUTTON =
  "absolute top-1.5 right-1.5 bg-muted opacity-0 transition-opacity group-hover/block:opacity-100 focus-visible:opacity-100";

/** Narrower than this share of its own width, a diagram scrolls instead of shrinking further. */
const MIN_DIAGRAM_SCALE = 0.8;

export function MarkdownCode({ node }: ExtraProps) {
  const { text, streaming, draft } = use(MessageContext);
  if (!node) return null;

  const code = textOf(node).replace(/\n$/, "");
  const language = String(findAll(node, "code")[0]?.properties.className ?? "").replace(/^language-/, "");
  const live = !draft && code.trim() !== "";
  const isDiagram =
    live && isMermaidFence(language) && (!streaming || isFenceComplete(sourceOf(node, text) ?? ""));
  return isDiagram ? <Diagram code={code} /> : <CodeBlock code={code} copyable={live} />;
}

// A long block of code is drawn in runs of lines, so that one that grows, or comes at once, is laid out in steps.
const LINES_A_RUN = 200;

function runsOf(code: string): string[] | undefined {
  const runs: string[] = [];
  let start = 0;
  for (let at = -1, line = 1; (at = code.indexOf("\n", at + 1)) >= 0; ++line) {
    if (line % LINES_A_RUN === 0) {
      runs.push(code.slice(start, at + 1));
      start = at + 1;
    }
  }
  return runs.length === 0 ? undefined : [...runs, code.slice(start)];
}

function CodeBlock({ code, copyable }: { code: string; copyable: boolean }) {
  const runs = runsOf(code);
  return (
    <div className="group/block relative">
      <pre dir="ltr">
        <code>{runs ? runs.map((run, index) => <CodeRun key={index} text={run} />) : code}</code>
      </pre>
      {copyable && (
        <CopyButton label="Copy code" text={() => code} signature={code} className={CORNER_BUTTON} />
      )}
    </div>
  );
}

function Diagram({ code }: { code: string }) {
  const source = code.trimEnd();
  const image = useDiagram(source);
  if (!image) return <CodeBlock code={code} copyable />;
  return (
    <figure className="group/block relative rounded-lg border bg-card">
      {/* WebKit leaves no room in the frame for a scrollbar that appears only once it is needed. */}
      <div className="overflow-x-scroll px-3 pt-3 pb-1.5">
        <img {...image} className="mx-auto block" style={{ minWidth: image.width * MIN_DIAGRAM_SCALE }} />
      </div>
      <CopyButton
        label="Copy diagram source"
        text={() => source}
        signature={source}
        className={CORNER_BUTTON}
      />
    </figure>
  );
}

const CodeRun = memo(function CodeRun({ text }: { text: string }) {
  const lines = text.split("\n").length - (text.endsWith("\n") ? 1 : 0);
  return (
    <span className="code-run" style={{ "--lines": lines } as CSSProperties}>
      {text}
    </span>
  );
});
