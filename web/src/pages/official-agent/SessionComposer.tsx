import { ComposerTextarea } from "@/components/ComposerTextarea";
import { NextPromptSuggestions } from "@/components/Suggestions";
import { Button } from "@tavix/ui-web";
import { type KeyboardEvent, type SyntheticEvent, useRef, useState } from "react";
import type { AgentSession, SessionState } from "./session";

const HISTORY_ENTRIES = 8;
const HISTORY_TEXT_LENGTH = 1600;

/** A cut through a surrogate pair would leave text that the back end refuses as JSON. */
const opening = (text: string) => text.slice(0, HISTORY_TEXT_LENGTH).replace(/[\ud800-\udbff]$/, "");

type Props = { agentName: string; session: AgentSession; state: SessionState };

/** Shows only during a session, but stays mounted so that the draft outlives one. */
export function SessionComposer({ agentName, session, state }: Props) {
  const field = useRef<HTMLTextAreaElement>(null);
  const [draft, setDraft] = useState("");
  const { phase, sessionId, error, entries } = state;
  if (phase !== "ready" && phase !== "working") return null;

  const text = draft.trim();
  const ready = phase === "ready" && sessionId !== null;
  const dialogue = entries.filter(({ role }) => role !== "Tool");
  const last = dialogue.at(-1);
  const answered = ready && !error && last?.role === "Agent" && last.text.trim() !== "";
  const history = dialogue.slice(-HISTORY_ENTRIES).map((entry) => ({ ...entry, text: opening(entry.text) }));

  async function submit(event: SyntheticEvent) {
    event.preventDefault();
    if (!ready || !text) return;
    setDraft("");
    // The button that was pressed is about to be replaced.
    field.current?.focus();
    if (!(await session.prompt(text))) setDraft((typed) => (typed ? `${text}\n${typed}` : text));
  }

  function submitOnEnter(event: KeyboardEvent) {
    if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) void submit(event);
  }

  return (
    <form onSubmit={submit} className="flex flex-col gap-2">
      {answered && (
        <NextPromptSuggestions
          key={`${sessionId}/${dialogue.length}`}
          request={{ field: "message", draft: "", context: { agent: agentName, history } }}
          hidden={text !== ""}
          onChoose={(suggestion) => {
            setDraft(suggestion);
            field.current?.focus();
          }}
        />
      )}
      <div className="flex items-end gap-2 rounded-xl border border-input bg-card p-1.5 focus-within:border-ring/60">
        <ComposerTextarea
          ref={field}
          autoFocus
          aria-label={`Message for ${agentName}`}
          placeholder={`Message ${agentName}`}
          value={draft}
          onChange={(event) => setDraft(event.target.value)}
          onKeyDown={submitOnEnter}
        />
        {phase === "working" ? (
          <Button key="cancel" type="button" variant="outline" size="lg" onClick={() => session.cancelTurn()}>
            Cancel turn
          </Button>
        ) : (
          <Button key="send" type="submit" size="lg" disabled={!ready || !text}>
            Send
          </Button>
        )}
      </div>
    </form>
  );
}
