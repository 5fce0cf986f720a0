import { useEffect, useRef, useState } from "react";
import { chat } from "./bridge/chat";
import { errorText, ignoreFailure } from "./errors";

const POLL_MS = 1000;
const SIGN_IN_FAILED = "Couldn't sign in.";

type Attempt = { id?: string; timer?: ReturnType<typeof setTimeout> };

/** One ChatGPT sign-in at a time. The back end owns the browser and the credentials; the page holds only an id. */
export function useChatGptSignIn(onChanged: () => void, onError: (message: string) => void) {
  const [pending, setPending] = useState(false);
  const current = useRef<Attempt | null>(null);
  const cancelling = useRef<Attempt | null>(null);
  const callbacks = useRef({ onChanged, onError });

  useEffect(() => {
    callbacks.current = { onChanged, onError };
  });

  useEffect(
    () => () => {
      const attempt = end();
      cancelling.current = null;
      if (attempt) void withdraw(attempt);
    },
    [],
  );

  function end(): Attempt | null {
    const attempt = current.current;
    clearTimeout(attempt?.timer);
    current.current = null;
    setPending(false);
    return attempt;
  }

  /** Cancels in the back end. The outcome is reported only for an attempt that the user cancelled. */
  async function withdraw(attempt: Attempt) {
    if (!attempt.id) return;
    const withdrawn = await chat
      .cancelChatGptSignIn({ attemptId: attempt.id })
      .then(() => true, ignoreFailure);
    if (cancelling.current !== attempt) return;
    cancelling.current = null;
    if (withdrawn) callbacks.current.onChanged();
    else callbacks.current.onError("Couldn't cancel sign-in.");
  }

  function fail(attempt: Attempt, error: unknown) {
    if (current.current !== attempt) return;
    end();
    void withdraw(attempt);
    callbacks.current.onError(errorText(error, SIGN_IN_FAILED));
  }

  async function poll(attempt: Attempt, id: string) {
    try {
      const { status, error } = await chat.chatGptSignInStatus({ attemptId: id });
      if (current.current !== attempt) return;
      if (status === "pending") {
        attempt.timer = setTimeout(() => poll(attempt, id), POLL_MS);
      } else if (status === "ready" || status === "cancelled") {
        end();
        callbacks.current.onChanged();
      } else {
        fail(attempt, status === "error" ? error : "Couldn't read sign-in status.");
      }
    } catch (error) {
      fail(attempt, error);
    }
  }

  async function start(connectionId: string | null = null, planConsent = false) {
    if (current.current) return;
    const attempt: Attempt = {};
    current.current = attempt;
    cancelling.current = null;
    setPending(true);
    try {
      attempt.id = (await chat.signInChatGpt({ id: connectionId, planConsent })).attemptId;
    } catch (error) {
      return fail(attempt, error);
    }
    await (current.current === attempt ? poll(attempt, attempt.id) : withdraw(attempt));
  }

  function cancel() {
    const attempt = end();
    if (!attempt) return;
    cancelling.current = attempt;
    void withdraw(attempt);
  }

  return { pending, start, cancel };
}
