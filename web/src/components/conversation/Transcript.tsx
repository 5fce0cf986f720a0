import { ChatMarkdown, holdsWideBlock, MarkdownThread, nextDrawnText, prepareMarkdown } from "@tavix/chat-ui";
import { Button, cn } from "@tavix/ui-web";
import { Undo2 } from "lucide-react";
import {
  createContext,
  memo,
  startTransition,
  use,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type RefObject,
  useSyncExternalStore,
} from "react";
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
const REPLY = `${BUBBLE} rounded-bl-md border bg-card`;
// A reply that holds a table or a diagram takes the full width, which a fitted bubble would squeeze. It is told
// from the text: a rule that looked for them among the drawn elements would look through a running reply again
// for each piece of it that is drawn. So does a long reply with a line long enough to fill the bubble, which it
// would fill anyway: to fit a bubble to its text, the browser measures all of the text again whenever some is added.
const FILLING_LINE = /[^\n]{200}/;
const replyClass = (text: string) =>
  cn(REPLY, (holdsWideBlock(text) || (text.length > 4_000 && FILLING_LINE.test(text))) && "w-full");

// Older rows stand in groups that the browser neither lays out nor paints until they are scrolled to.
const ROWS_PER_GROUP = 25;
const SKIPPED_OUT_OF_SIGHT = "[contain-intrinsic-block-size:auto_2000px] [content-visibility:auto]";

/**
 * Reaches the rare row that needs it, past the many that must not be drawn again when it changes. Its value stays the
 * same object: a new one would make React look through every row, and all the elements of their replies, for those
 * that read it, as the person sends. The composer's activity is followed as its draft is.
 */
type RestoreAccess = Pick<ComposerModel, "subscribe" | "draft" | "restore"> & {
  activity: () => ComposerModel["activity"];
};
const ComposerContext = createContext<RestoreAccess | null>(null);

function useRestoreAccess(composer: ComposerModel): RestoreAccess {
  const latest = useRef(composer);
  const [access] = useState(() => {
    const listeners = new Set<() => void>();
    const value: RestoreAccess = {
      activity: () => latest.current.activity,
      subscribe: (listener) => {
        listeners.add(listener);
        const draftChanges = latest.current.subscribe(listener);
        return () => {
          listeners.delete(listener);
          draftChanges();
        };
      },
      draft: () => latest.current.draft(),
      restore: (message) => latest.current.restore(message),
    };
    return { value, listeners };
  });
  useLayoutEffect(() => void (latest.current = composer));
  const { activity } = composer;
  useLayoutEffect(() => access.listeners.forEach((listener) => listener()), [access, activity]);
  return access.value;
}

type Props = {
  /** The list that scrolls. */
  ref: RefObject<HTMLDivElement | null>;
  store: TranscriptStore;
  composer: ComposerModel;
  onError: (text: string) => void;
};

type RunningReply = { key: string; text: string };

// The most new text that one drawing of the running reply takes in. When the drawing falls behind, it catches up in
// steps of whole pieces, each of which ends soon.
const MOST_NEW_TEXT = 4_000;
// The first drawings of a reply are smaller: the person who has just sent often types on at once, and the drawing
// under way when the first key comes is not held for it.
const FIRST_STEP = 1_000;
const FIRST_STEPS = 8_000;

// Keys go first. Each drawing of the running reply costs the browser a frame of layout and painting, and the key
// that comes meanwhile waits for it: while keys come quicker than anyone reads, the reply is not drawn at all, and is
// drawn again a moment after the last key. A person who types on without a pause still sees it grow: once it has
// stood still this long, it takes one step in the gap after a key's frame.
const QUIET_AFTER_KEY = 100;
const LONGEST_STILL = 3_000;
// In the gap after each key's frame, the pieces held back are parsed ahead of their drawing for this long, so that
// neither the drawings after the keys nor the reply's end wait for the parse: long enough for a paragraph of words.
const PREPARING_AFTER_KEY = 4;

/**
 * How long the next drawing waits for the keys, given when the reply was last drawn; `resume` is called when a key's
 * frame is over, with `true`.
 */
function useKeyHold(resume: RefObject<(keyFrameOver?: boolean) => void>): (drawnAt: number) => number {
  const lastKeyAt = useRef(-Infinity);
  const keyFrameOver = useRef(true);
  useEffect(() => {
    let frame: number | undefined;
    let after: ReturnType<typeof setTimeout> | undefined;
    const noteKey = () => {
      lastKeyAt.current = performance.now();
      keyFrameOver.current = false;
      if (frame !== undefined) cancelAnimationFrame(frame);
      clearTimeout(after);
      // A timer set in the frame fires once the frame is drawn.
      frame = requestAnimationFrame(() => {
        frame = undefined;
        after = setTimeout(() => {
          keyFrameOver.current = true;
          resume.current(true);
        });
      });
    };
    document.addEventListener("keydown", noteKey, true);
    return () => {
      document.removeEventListener("keydown", noteKey, true);
      if (frame !== undefined) cancelAnimationFrame(frame);
      clearTimeout(after);
    };
  }, [resume]);
  return useCallback((drawnAt) => {
    const now = performance.now();
    const quiet = Math.max(0, lastKeyAt.current + QUIET_AFTER_KEY - now);
    return now - drawnAt >= LONGEST_STILL && keyFrameOver.current ? 0 : quiet;
  }, []);
}

/**
 * The reply being written, drawn as a transition, so that anything the person does, such as a key in the composer,
 * goes first. One drawing at a time, each of at most a few pieces more: the text that comes meanwhile waits for it
 * to be shown. A drawing that a key interrupts starts again on the same text, and so ends soon; one that took in
 * each new chunk, however much had come, could be started again until the turn's end, and leave the whole reply to
 * be drawn then. While the person types, the next drawing waits for a pause of the keys.
 */
function useRunningReply(store: TranscriptStore): RunningReply {
  const [reply, setReply] = useState<RunningReply>(() => ({ key: store.state.liveKey, text: "" }));
  const latest = useRef(reply);
  const drawing = useRef(false);
  const drawnAt = useRef(-Infinity);
  // How far the pieces held back are parsed ahead.
  const prepared = useRef({ key: reply.key, upTo: 0 });
  // The drawing that a key put off, taken up again when the keys pause or a key's frame is over.
  const held = useRef<ReturnType<typeof setTimeout>>(undefined);
  const resume = useRef((_keyFrameOver?: boolean) => {});
  const holdFor = useKeyHold(resume);
  const drawLatest = useCallback(
    (keyFrameOver = false) => {
      const { liveKey: key, streamed } = store.state;
      if (drawing.current) return;
      const sameTurn = key === latest.current.key;
      if (sameTurn && streamed === latest.current.text) return;
      const wait = sameTurn ? holdFor(drawnAt.current) : 0;
      clearTimeout(held.current);
      held.current = wait > 0 ? setTimeout(() => resume.current(), wait) : undefined;
      if (held.current !== undefined) {
        if (keyFrameOver) {
          const from = prepared.current.key === key ? prepared.current.upTo : 0;
          prepared.current = {
            key,
            upTo: prepareMarkdown(streamed, from, performance.now() + PREPARING_AFTER_KEY),
          };
        }
        return;
      }
      const drawn = sameTurn ? latest.current.text : "";
      const text = nextDrawnText(drawn, streamed, drawn.length < FIRST_STEPS ? FIRST_STEP : MOST_NEW_TEXT);
      if (sameTurn && text === latest.current.text) return;
      const next = (latest.current = { key, text });
      drawing.current = true;
      startTransition(() => setReply(next));
    },
    [store, holdFor],
  );
  useEffect(() => {
    resume.current = drawLatest;
    drawLatest();
    const unsubscribe = store.subscribe(() => drawLatest());
    return () => {
      unsubscribe();
      clearTimeout(held.current);
    };
  }, [store, drawLatest]);
  useLayoutEffect(() => {
    drawing.current = false;
    drawnAt.current = performance.now();
    drawLatest();
  }, [reply, drawLatest]);
  return reply;
}

export function Transcript({ ref: scroller, store, composer, onError }: Props) {
  // Each part is selected alone, so that a chunk of the running reply draws nothing here at once.
  const messages = useTranscript(store, (state) => state.messages);
  const running = useTranscript(store, (state) => state.running);
  const liveKey = useTranscript(store, (state) => state.liveKey);
  const rowKeys = useTranscript(store, (state) => state.rowKeys);
  // The finished reply is drawn at once.
  const finished = useTranscript(store, (state) => (state.running ? "" : state.streamed));
  const runningReply = useRunningReply(store);
  const hidden = useMemo(() => answeredRequests(messages), [messages]);
  const restoreAccess = useRestoreAccess(composer);
  // A reply of the turn before is never drawn in this one's place.
  const shown = !running ? finished : runningReply.key === liveKey ? runningReply.text : "";

  // The column is reversed, so its origin is its end: it stays there when it is resized or a diagram appears.
  // Only a view scrolled away is brought back; writing the position would lay out the page there and then.
  const awayFromEnd = useRef(false);
  useLayoutEffect(() => {
    if (scroller.current && awayFromEnd.current) scroller.current.scrollTop = 0;
  }, [scroller, messages, running, shown]);

  // The running reply stands where its stored copy will, so that the end of a long reply is not drawn anew.
  const live = running || finished ? { key: liveKey, text: shown, running } : undefined;
  const replies = useMemo(() => finishedReplies(messages, finished), [messages, finished]);
  const count = messages.length + (live ? 1 : 0);
  const groupCount = Math.ceil(count / ROWS_PER_GROUP);
  return (
    <div
      ref={scroller}
      onScroll={(event) => void (awayFromEnd.current = event.currentTarget.scrollTop !== 0)}
      role="log"
      aria-label="Transcript"
      aria-busy={running}
      tabIndex={0}
      className="flex min-h-0 flex-1 flex-col-reverse overflow-y-auto -outline-offset-2 contain-strict"
    >
      <div className="mx-auto mb-auto w-full max-w-3xl shrink-0 px-4 pt-3">
        <ComposerContext value={restoreAccess}>
          <MarkdownThread texts={replies}>
            {Array.from({ length: groupCount }, (_, group) => (
              <RowGroup
                key={group}
                messages={messages}
                group={group}
                hidden={hidden}
                rowKeys={rowKeys}
                live={group === groupCount - 1 ? live : undefined}
                skipped={group < groupCount - 2}
                onError={onError}
              />
            ))}
          </MarkdownThread>
        </ComposerContext>
      </div>
    </div>
  );
}

/** The text of the replies drawn as Markdown that are finished, in the order of the transcript. */
function finishedReplies(messages: Message[], finished: string): string[] {
  const texts = messages
    .filter((message) => message.kind === "chat" && message.role === "assistant" && !message.failed)
    .map((message) => message.content);
  if (finished) texts.push(finished);
  return texts;
}

type GroupProps = {
  messages: Message[];
  group: number;
  hidden: Set<Message>;
  rowKeys: ReadonlyMap<string, string>;
  live: { key: string; text: string; running: boolean } | undefined;
  skipped: boolean;
} & Pick<Props, "onError">;

const RowGroup = memo(function RowGroup({
  messages,
  group,
  hidden,
  rowKeys,
  live,
  skipped,
  onError,
}: GroupProps) {
  const rows = messages
    .slice(group * ROWS_PER_GROUP, (group + 1) * ROWS_PER_GROUP)
    .map(
      (message) =>
        !hidden.has(message) && (
          <Row key={rowKeys.get(message.id) ?? message.id} message={message} onError={onError} />
        ),
    );
  // In the same list as the stored rows, where the key alone says which row is which.
  if (live) rows.push(<Row key={live.key} streamed={live.text} running={live.running} onError={onError} />);
  return <div className={cn("contain-content *:mb-2.5", skipped && SKIPPED_OUT_OF_SIGHT)}>{rows}</div>;
}, sameGroup);

/**
 * A group is drawn again only when one of its own rows changes. The list changes as a whole, with each row added and
 * with the load after each send, and would otherwise draw all the groups of a long thread again as the person sends.
 */
function sameGroup(before: GroupProps, after: GroupProps): boolean {
  if (
    before.group !== after.group ||
    before.live !== after.live ||
    before.skipped !== after.skipped ||
    before.onError !== after.onError
  )
    return false;
  const { messages, hidden, rowKeys } = after;
  if (messages === before.messages && hidden === before.hidden && rowKeys === before.rowKeys) return true;
  const from = after.group * ROWS_PER_GROUP;
  const to = Math.min(messages.length, from + ROWS_PER_GROUP);
  if (Math.min(before.messages.length, from + ROWS_PER_GROUP) !== to) return false;
  for (let index = from; index < to; ++index) {
    const message = messages[index]!;
    if (
      before.messages[index] !== message ||
      before.hidden.has(message) !== hidden.has(message) ||
      before.rowKeys.get(message.id) !== rowKeys.get(message.id)
    )
      return false;
  }
  return true;
}

type RowProps = (
  | { message: Message; streamed?: never; running?: never }
  | { message?: never; streamed: string; running: boolean }
) &
  Pick<Props, "onError">;

const Row = memo(function Row({ message, streamed, running, onError }: RowProps) {
  // The same elements as a stored reply's, so that the stored reply takes its place without being drawn anew.
  if (!message) {
    return (
      <div className={replyClass(streamed)}>
        {streamed ? <ChatMarkdown streaming={running} text={streamed} /> : <Shimmer label="Thinking…" />}
      </div>
    );
  }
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
    <div className={replyClass(message.content)}>
      <ChatMarkdown text={message.content} />
    </div>
  );
});

function UserMessage({ message }: { message: Message }) {
  const files = parseMissionAttachments(message.payload);
  return (
    <div className={cn(BUBBLE, "ml-auto rounded-br-md bg-chat-user text-chat-user-foreground [&>*+*]:mt-2")}>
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
  const idle = useSyncExternalStore(composer.subscribe, () => composer.activity() === "idle");
  if (!draftIsEmpty) return null;
  return (
    <Button variant="outline" size="xs" disabled={!idle} onClick={() => composer.restore(message)}>
      <Undo2 />
      Restore draft
    </Button>
  );
}
