import { type ComponentProps, lazy, Suspense } from "react";
import type { ChatMarkdown as DrawnMarkdown, prepareMarkdown as prepareDrawn } from "./ChatMarkdown";

// The Markdown parser is a large part of the interface's script, and no first screen draws a message.
let loaded: { prepareMarkdown: typeof prepareDrawn } | undefined;
const Drawn = lazy(async () => {
  const drawn = await import("./ChatMarkdown");
  loaded = drawn;
  return { default: drawn.ChatMarkdown };
});

/**
 * Parses the whole pieces of a text being written, from `from` on, before they are drawn, until `deadline` (by
 * `performance.now()`), and answers how far it got. Nothing is parsed before the first message has been drawn.
 */
export function prepareMarkdown(text: string, from: number, deadline: number): number {
  return loaded ? loaded.prepareMarkdown(text, from, deadline) : from;
}

/** `ChatMarkdown`, loaded with the first message that it draws; until then the bare text stands in its place. */
export function ChatMarkdown(props: ComponentProps<typeof DrawnMarkdown>) {
  return (
    <Suspense
      fallback={
        <div className="chat-markdown">
          <p className="whitespace-pre-wrap">{props.text}</p>
        </div>
      }
    >
      <Drawn {...props} />
    </Suspense>
  );
}
