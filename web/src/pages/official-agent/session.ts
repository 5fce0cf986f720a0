import { errorText } from "@/lib/errors";
import type {
  OfficialAgentEvent,
  OfficialAgentInput,
  AgentPermission,
  OfficialAgent,
  officialRuntime,
} from "@/lib/official-agents";

export type Phase = "idle" | "connecting" | "starting" | "ready" | "working";

export type Entry = {
  role: "You" | "Agent" | "Tool";
  text: string;
};

export type SessionState = {
  preparation: "loading" | "ready" | "failed";
  signedIn: boolean;
  phase: Phase;
  error: string;
  sessionId: string | null;
  entries: Entry[];
  permissions: AgentPermission[];
};

/** One start of the agent. Its events can arrive before the start call has answered with the id. */
type Attempt = {
  id: string | null;
  ended: boolean;
};

function withAgentText(entries: Entry[], text: string): Entry[] {
  const last = entries.at(-1);
  return last?.role === "Agent"
    ? [...entries.slice(0, -1), { role: "Agent", text: last.text + text }]
    : [...entries, { role: "Agent", text }];
}

/** The page's side of a conversation with one official agent, as an external store for React. */
export class AgentSession {
  private state: SessionState = {
    preparation: "loading",
    signedIn: false,
    phase: "idle",
    error: "",
    sessionId: null,
    entries: [],
    permissions: [],
  };
  private attempt: Attempt | null = null;
  private preparations = 0;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly agent: OfficialAgent,
    private readonly runtime: typeof officialRuntime,
    /** Called when the agent has signed in or become ready. */
    private readonly onUsable: () => void,
  ) {}

  readonly snapshot = (): SessionState => this.state;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  async prepare(): Promise<void> {
    const preparation = ++this.preparations;
    this.update({ preparation: "loading", error: "" });
    try {
      await this.runtime.prepare({ agent: this.agent });
      const signedIn = await this.runtime.connected({ agent: this.agent });
      if (preparation === this.preparations) this.update({ preparation: "ready", signedIn });
    } catch (cause) {
      if (preparation === this.preparations) this.update({ preparation: "failed", error: errorText(cause) });
    }
  }

  async start(connectOnly: boolean): Promise<void> {
    if (this.attempt) return;
    const attempt: Attempt = { id: null, ended: false };
    this.attempt = attempt;
    this.update({ phase: connectOnly ? "connecting" : "starting", error: "", entries: [] });
    try {
      attempt.id = await this.runtime.start(this.agent, connectOnly, (event) => this.receive(attempt, event));
    } catch (cause) {
      if (this.attempt === attempt) this.becomeIdle({ error: errorText(cause) });
      return;
    }
    if (this.attempt !== attempt) this.closeQuietly(attempt);
    else if (attempt.id === null) this.becomeIdle();
    else this.update({ sessionId: attempt.id });
  }

  /** Answers whether the agent accepted the prompt. */
  async prompt(text: string): Promise<boolean> {
    if (this.state.phase !== "ready" || !this.attempt?.id) return false;
    this.update({ phase: "working", entries: [...this.state.entries, { role: "You", text }] });
    return this.send({ kind: "prompt", text }, "ready");
  }

  async cancelTurn(): Promise<void> {
    await this.send({ kind: "cancel" }, "working");
  }

  async decide(request: AgentPermission, option: string): Promise<void> {
    if (await this.send({ kind: "decide", id: request.id, option }, "working")) {
      this.update({ permissions: this.state.permissions.filter((other) => other !== request) });
    }
  }

  async finish(): Promise<void> {
    const attempt = this.attempt;
    if (!attempt) return;
    try {
      if (attempt.id) await this.runtime.close(attempt.id);
      if (this.attempt === attempt) this.becomeIdle();
    } catch (cause) {
      if (this.attempt === attempt) this.showError(cause);
    }
  }

  /** For a view that goes away: closes the session, also one that is still starting. */
  leave(): void {
    this.preparations++;
    if (this.attempt) this.closeQuietly(this.attempt);
    this.becomeIdle();
  }

  showError(cause: unknown): void {
    this.update({ error: errorText(cause) });
  }

  private async send(input: OfficialAgentInput, fallback: Phase): Promise<boolean> {
    const attempt = this.attempt;
    if (!attempt?.id) return false;
    const phase = this.state.phase;
    this.update({ error: "" });
    try {
      await this.runtime.input({ id: attempt.id, input });
      return this.attempt === attempt;
    } catch (cause) {
      if (this.attempt !== attempt) return false;
      this.showError(cause);
      // A turn that ended meanwhile must not be shown as working again: nothing would end it.
      if (this.state.phase === phase) this.update({ phase: fallback });
      return false;
    }
  }

  private receive(attempt: Attempt, event: OfficialAgentEvent): void {
    if (this.attempt !== attempt) return;
    const { entries, permissions, error } = this.state;
    switch (event.kind) {
      case "connected":
        attempt.ended = true;
        this.onUsable();
        return this.becomeIdle({ signedIn: true });
      case "closed":
        attempt.ended = true;
        return this.becomeIdle({ error: event.error ?? error });
      case "auth":
        attempt.ended = true;
        return this.becomeIdle({ signedIn: false, error: event.text });
      case "turnError":
        return this.update({ phase: "ready", permissions: [], error: event.text });
      case "ready":
        this.onUsable();
        return this.update({ phase: "ready", permissions: [] });
      case "permission":
        return this.update({ permissions: [...permissions.filter(({ id }) => id !== event.id), event] });
      case "tool":
        return this.update({ entries: [...entries, { role: "Tool", text: event.text }] });
      case "text":
        return this.update({ entries: withAgentText(entries, event.text) });
    }
  }

  private closeQuietly(attempt: Attempt): void {
    if (attempt.id && !attempt.ended) this.runtime.close(attempt.id).catch(() => {});
  }

  private becomeIdle(change: Partial<SessionState> = {}): void {
    this.attempt = null;
    this.update({ phase: "idle", sessionId: null, permissions: [], ...change });
  }

  private update(change: Partial<SessionState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) listener();
  }
}
