import { use } from "react";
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

function CodeBlock({ code, copyable }: { code: string; copyable: boolean }) {
  return (
    <div className="group/block relative">
      <pre dir="ltr">
        <code>{code}</code>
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
