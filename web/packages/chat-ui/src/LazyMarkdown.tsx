import { type ComponentProps, lazy, Suspense } from "react";
import type { ChatMarkdown as DrawnMarkdown } from "./ChatMarkdown";

// The Markdown parser is a large part of the interface's script, and no first screen draws a message.
const Drawn = lazy(async () => ({ default: (await import("./ChatMarkdown")).ChatMarkdown }));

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
