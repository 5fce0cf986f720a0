import { stamp } from "@/lib/relative-time";
import { useFollowEnd } from "@/lib/use-follow-end";
import type { ReactNode } from "react";

export const CHANNEL_SCHEDULE = { afterAnswer: () => 3000, afterFailure: 3000 };

export type ChannelMessage = {
  sequence: number;
  sender: string;
  /** What stands between the sender and the time. */
  context?: ReactNode;
  createdAt: string;
  body: string;
};

type Props = {
  /** Oldest first. */
  messages: ChannelMessage[];
  newestOnTop?: boolean;
};

/** A channel's messages in a box that keeps the newest in view unless the reader has scrolled away. */
export function ChannelMessages({ messages, newestOnTop = false }: Props) {
  const followEnd = useFollowEnd<HTMLOListElement>();
  if (messages.length === 0) return null;
  return (
    <ol
      {...(newestOnTop ? {} : followEnd)}
      aria-label="Messages"
      tabIndex={0}
      className="flex max-h-80 flex-col gap-2 overflow-y-auto rounded-lg"
    >
      {(newestOnTop ? messages.toReversed() : messages).map(
        ({ sequence, sender, context, createdAt, body }) => (
          <li key={sequence} className="rounded-lg bg-muted px-3 py-2 wrap-anywhere">
            <div className="flex flex-wrap items-center gap-x-2 gap-y-1 text-xs text-muted-foreground">
              <strong className="font-medium text-foreground">{sender}</strong>
              {context}
              <time dateTime={createdAt} className="ml-auto">
                {stamp(createdAt)}
              </time>
            </div>
            <p className="mt-1 text-sm whitespace-pre-wrap">{body}</p>
          </li>
        ),
      )}
    </ol>
  );
}
