import { useState } from "react";
import { errorText } from "./errors";

/** Clears the error and runs `work`. It never rejects: a failure becomes the action's error. */
export type Run = (work: () => Promise<unknown>) => Promise<void>;

export type Action = {
  busy: boolean;
  /** The last failure's sentence, or "". */
  error: string;
  setError: (error: string) => void;
  run: Run;
};

/** The busy flag and the error line of a form or a section. `fallback` words a failure that has no text. */
export function useAction(fallback?: string): Action {
  const [running, setRunning] = useState(0);
  const [error, setError] = useState("");

  async function run(work: () => Promise<unknown>) {
    setError("");
    setRunning((count) => count + 1);
    try {
      await work();
    } catch (failure) {
      setError(errorText(failure, fallback));
    } finally {
      setRunning((count) => count - 1);
    }
  }

  return { busy: running > 0, error, setError, run };
}
