import { createContext, useState, type ReactNode } from "react";

// Kept apart from the renderer, which is loaded with the first message that it draws: the view that lists the
// messages names them before then.

/** A finished message, or the finished messages of one view together, longer than this are parsed in slices. */
export const LONG_MESSAGE = 200_000;

/**
 * The finished messages that one view shows, in the order of the page. Each drawing of the view parses first what
 * is nearest their end, and leaves the rest of a long thread to be parsed in slices, as the text of one long message
 * is: drawn whole, a thread of ten long replies froze the page for seconds when it was opened.
 */
export class MessageThread {
  long = false;
  private texts: readonly string[] = [];
  private taken: readonly string[] = [];
  // The texts drawn before, which a drawing does not parse again.
  private readonly drawn = new Set<string>();

  note(texts: readonly string[]): void {
    if (texts === this.texts) return;
    this.texts = texts;
    let characters = 0;
    for (const text of texts) characters += text.length;
    this.long = characters > LONG_MESSAGE;
    // A short thread is drawn whole.
    if (!this.long) for (const text of texts) this.drawn.add(text);
  }

  /** The texts that no drawing has had before, the last first; a drawing takes them once. */
  takeNew(): string[] {
    if (this.taken === this.texts) return [];
    this.taken = this.texts;
    const fresh = this.texts.filter((text) => !this.drawn.has(text)).reverse();
    for (const text of fresh) this.drawn.add(text);
    return fresh;
  }
}

export const ThreadContext = createContext<MessageThread | undefined>(undefined);

/**
 * Around the messages of one view, with the text of its finished messages in order. The value stays the same
 * object, so that a message added does not draw every other one again.
 */
export function MarkdownThread({ texts, children }: { texts: readonly string[]; children: ReactNode }) {
  const [thread] = useState(() => new MessageThread());
  thread.note(texts);
  return <ThreadContext value={thread}>{children}</ThreadContext>;
}
