import { ChatMarkdown } from "@tavix/chat-ui";
import { Button, cn } from "@tavix/ui-web";
import { Undo2 } from "lucide-react";
import { createContext, memo, use, useLayoutEffect, useRef, useSyncExternalStore } from "react";
import type { Message } from "@/lib/bridge/chat";
import { EMPTY_DRAFT } from "@/lib/mission-drafts";
import { parseMissionAttachments } from "../composer/attachments";
import { SavedMissionAttachments } from "../composer/MissionAttachments";
import { Shimmer } from "../Shimmer";
import { answeredRequests } from "./activity";
import { ApprovalLine, ToolLine } from "./ActivityLines";
import { useTranscript, type TranscriptStore } from "./transcript-store";
import type { ComposerModel } from "./use-composer";

const BUBBLE = "w-fit max-w-[85%] rounded-2xl px-3.5 py-2 leading-relaxed wrap-anywhere";
// A reply that holds a table, code or a diagram takes the full width, which a fitted bubble would squeeze.
const REPLY = `${BUBBLE} rounded-bl-md border bg-card has-[figure,table]:w-full`;

// Older rows stand in groups that the browser neither lays out nor paints until they are scrolled to.
const ROWS_PER_GROUP = 25;
const SKIPPED_OUT_OF_SIGHT = "[contain-intrinsic-block-size:auto_2000px] [content-visibility:auto]";

/** Reaches the rare row that needs it, past the many that must not be drawn again when it changes. */
const ComposerContext = createContext<ComposerModel | null>(null);

type Props = { store: TranscriptStore; composer: ComposerModel; onError: (text: string) => void };

export function Transcript({ store, composer, onError }: Props) {
  const { messages, running, streamed } = useTranscript(store, (state) => state);
  const scroller = useRef<HTMLDivElement>(null);

  // The column is reversed, so its origin is its end: it stays there when it is resized or a diagram appears.
  useLayoutEffect(() => {
    if (scroller.current) scroller.current.scrollTop = 0;
  }, [messages, running, streamed]);

  return (
    <div
      ref={scroller}
      role="log"
      aria-label="Transcript"
      aria-busy={running}
      tabIndex={0}
      className="flex min-h-0 flex-1 flex-col-reverse overflow-y-auto -outline-offset-2 contain-strict"
    >
      <div className="mx-auto mb-auto w-full max-w-3xl shrink-0 px-4 pt-3">
        <ComposerContext value={composer}>
          <StoredRows messages={messages} onError={onError} />
        </ComposerContext>
        {(running || streamed) && (
          <div className={cn(REPLY, "mb-2.5")}>
            {streamed ? <ChatMarkdown streaming text={streamed} /> : <Shimmer label="Thinking…" />}
          </div>
        )}
      </div>
    </div>
  );
}

const StoredRows = memo(function StoredRows({
  messages,
  onError,
}: { messages: Message[] } & Pick<Props, "onError">) {
  const hidden = answeredRequests(messages);
  const groupCount = Math.ceil(messages.length / ROWS_PER_GROUP);
  return Array.from({ length: groupCount }, (_, group) => (
    <div
      key={group}
      className={cn("contain-content *:mb-2.5", group < groupCount - 2 && SKIPPED_OUT_OF_SIGHT)}
    >
      {messages
        .slice(group * ROWS_PER_GROUP, (group + 1) * ROWS_PER_GROUP)
        .map(
          (message) => !hidden.has(message) && <Row key={message.id} message={message} onError={onError} />,
        )}
    </div>
  ));
});

const Row = memo(function Row({ message, onError }: { message: Message } & Pick<Props, "onError">) {
  if (message.kind === "approval") return <ApprovalLine message={message} onError={onError} />;
  if (message.kind !== "chat") return <ToolLine message={message} />;
  if (message.role === "user") return <UserMessage message={message} />;
  if (message.failed) {
    return (
      <p className={cn(REPLY, "border-destructive/40 whitespace-pre-wrap text-destructive")}>
        {message.content}
      </p>
    );
  }
  return (
    <div className={REPLY}>
      <ChatMarkdown text={message.content} />
    </div>
  );
});

function UserMessage({ message }: { message: Message }) {
  const files = parseMissionAttachments(message.payload);
  return (
    <div className={cn(BUBBLE, "ml-auto space-y-2 rounded-br-md bg-chat-user text-chat-user-foreground")}>
      {message.content && <p className="whitespace-pre-wrap">{message.content}</p>}
      {files.length > 0 && (
        <SavedMissionAttachments files={files} threadId={message.threadId} messageId={message.id} />
      )}
      {files.length > 0 && message.failed && <RestoreDraft message={message} />}
    </div>
  );
}

function RestoreDraft({ message }: { message: Message }) {
  const composer = use(ComposerContext)!;
  const draftIsEmpty = useSyncExternalStore(composer.subscribe, () => composer.draft() === EMPTY_DRAFT);
  if (!draftIsEmpty) return null;
  return (
    <Button
      variant="outline"
      size="xs"
      disabled={composer.activity !== "idle"}
      onClick={() => composer.restore(message)}
    >
      <Undo2 />
      Restore draft
    </Button>
  );
}
