import { useSyncExternalStore } from "react";
import { chat, type Message } from "@/lib/bridge/chat";
import { release } from "@/lib/bridge/transport";
import { errorText, ignoreFailure } from "@/lib/errors";

export type TranscriptState = {
  /** Absent until the first send of a new mission. */
  threadId?: string;
  messages: Message[];
  running: boolean;
  /** The reply so far. It outlasts the turn until the stored reply has loaded, so that nothing flickers. */
  streamed: string;
  completedReplyId?: string;
  /** Where the running reply is drawn among the rows. */
  liveKey: string;
  /** Stored replies that are drawn where they were streamed, so that their end draws nothing again. */
  rowKeys: ReadonlyMap<string, string>;
};

const isSameRow = (a: Message, b: Message) =>
  a.content === b.content && a.failed === b.failed && a.payload === b.payload;

const isReply = ({ kind, role, failed, content }: Message) =>
  kind === "chat" && role === "assistant" && !failed && content.trim() !== "";

/**
 * What one conversation view knows of its thread. Commands answer and events arrive in any order; this puts them in
 * order. It lives outside React so that a streamed chunk redraws only the components that select the streamed text.
 */
export class TranscriptStore {
  state: TranscriptState;
  private readonly listeners = new Set<() => void>();
  /** Fulfilled once the chat events are being followed. */
  private listening: Promise<unknown> = Promise.resolve();
  private connected = false;
  /** Raised by every send and every end of a turn; a load begun under an older one is out of date. */
  private revision = 0;
  private turnEnded = false;
  private received = "";
  private frame?: number;
  private turns = 0;

  constructor(threadId?: string) {
    this.state = {
      threadId,
      messages: [],
      running: false,
      streamed: "",
      liveKey: "live:0",
      rowKeys: new Map(),
    };
  }

  subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  /** Follows the thread's events and loads its rows. Returns the function that stops following. */
  connect(onError: (message: string) => void): () => void {
    const mine =
      <Payload extends { threadId: string }>(handle: (payload: Payload) => void) =>
      (payload: Payload) => {
        if (this.connected && payload.threadId === this.state.threadId) handle(payload);
      };
    const subscriptions = [
      chat.onChatDelta(mine(({ text }) => this.appendText(text))),
      chat.onChatActivity(mine((row) => this.appendRow(row))),
      chat.onChatDone(mine(({ threadId, messageId }) => this.endTurn(threadId, messageId))),
      chat.onChatFailed(
        mine(({ threadId, message }) => {
          onError(message);
          void this.endTurn(threadId);
        }),
      ),
    ];
    this.connected = true;
    this.listening = Promise.all(subscriptions);
    this.open().catch((error) => onError(errorText(error)));
    return () => {
      this.connected = false;
      this.discardReceived();
      subscriptions.forEach(release);
    };
  }

  adoptThread(threadId: string) {
    this.update({ threadId });
  }

  beginTurn() {
    this.revision++;
    this.discardReceived();
    this.update({ running: true, streamed: "", completedReplyId: undefined, liveKey: this.nextLiveKey() });
  }

  private nextLiveKey() {
    return `live:${++this.turns}`;
  }

  /** For a send that failed: no turn of ours is running after all. */
  abandonTurn() {
    this.discardReceived();
    this.update({ running: false, streamed: "" });
  }

  /** Runs `send` once no event of its turn can be missed, then brings in the message that it stored. */
  async submit(threadId: string, send: () => Promise<void>) {
    await this.listening;
    const revision = this.revision;
    await send();
    const isCurrent = () => this.connected && this.revision === revision;
    if (!isCurrent()) return;
    const stored = await chat.listMessages({ threadId }).catch(ignoreFailure);
    if (stored && isCurrent()) this.update({ messages: this.merged(this.withoutRunningReply(stored)) });
  }

  /**
   * While the turn runs, its reply is the streamed text. A fast turn may have stored the reply already; that copy
   * waits for the end of the turn, which loads it in place of the streamed text.
   */
  private withoutRunningReply(stored: Message[]): Message[] {
    const asked = stored.findLastIndex(({ kind, role }) => kind === "chat" && role === "user");
    if (!this.state.running || asked < 0) return stored;
    return stored.filter(({ kind, role }, index) => index < asked || kind !== "chat" || role !== "assistant");
  }

  private async open() {
    const { threadId } = this.state;
    await this.listening;
    if (!threadId) return;
    const [stored, running] = await Promise.all([
      chat.listMessages({ threadId }),
      chat.runningThreads().catch((): string[] => []),
    ]);
    if (this.turnEnded) return;
    this.update({ messages: this.merged(stored), running: this.state.running || running.includes(threadId) });
  }

  /** Chunks can come far faster than the screen is drawn; they are published once a frame. */
  private appendText(text: string) {
    this.received += text;
    if (!this.state.running) this.update({ running: true, streamed: "", liveKey: this.nextLiveKey() });
    this.frame ??= requestAnimationFrame(() => {
      this.frame = undefined;
      this.update({ streamed: this.received });
    });
  }

  private discardReceived() {
    if (this.frame !== undefined) cancelAnimationFrame(this.frame);
    this.frame = undefined;
    this.received = "";
  }

  private appendRow(row: Message) {
    const { messages } = this.state;
    if (!messages.some(({ id }) => id === row.id)) this.update({ messages: [...messages, row] });
  }

  private async endTurn(threadId: string, replyId?: string) {
    const revision = ++this.revision;
    this.turnEnded = true;
    // The reply is whole: it shows as finished at once, where its stored copy will stand.
    const streamed = this.received || this.state.streamed;
    this.discardReceived();
    const { rowKeys, liveKey } = this.state;
    this.update({
      running: false,
      streamed,
      rowKeys: replyId && streamed ? new Map(rowKeys).set(replyId, liveKey) : rowKeys,
    });

    const stored = await chat.listMessages({ threadId }).catch(ignoreFailure);
    if (this.revision !== revision) return;
    this.update({
      messages: stored ? this.reusing(stored) : this.state.messages,
      completedReplyId: stored?.find((row) => row.id === replyId && isReply(row))?.id,
      streamed: this.state.running ? this.state.streamed : "",
    });
  }

  /** The stored rows, then those that only an event has brought so far. */
  private merged(stored: Message[]): Message[] {
    const ids = new Set(stored.map(({ id }) => id));
    return [...this.reusing(stored), ...this.state.messages.filter(({ id }) => !ids.has(id))];
  }

  /** Keeps the objects of rows that have not changed, so that they are not drawn again. */
  private reusing(stored: Message[]): Message[] {
    const known = new Map(this.state.messages.map((row) => [row.id, row]));
    return stored.map((row) => {
      const shown = known.get(row.id);
      return shown && isSameRow(shown, row) ? shown : row;
    });
  }

  private update(change: Partial<TranscriptState>) {
    this.state = { ...this.state, ...change };
    this.listeners.forEach((listener) => listener());
  }
}

export function useTranscript<T>(store: TranscriptStore, select: (state: TranscriptState) => T): T {
  return useSyncExternalStore(store.subscribe, () => select(store.state));
}
