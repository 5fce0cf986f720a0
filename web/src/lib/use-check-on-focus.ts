import { useEffect, useEffectEvent } from "react";

/** Runs `check` on mount and whenever the window regains focus: for state that changes in other programs. */
export function useCheckOnFocus(check: () => unknown): void {
  const checkLatest = useEffectEvent(check);
  useEffect(() => {
    const onFocus = () => void checkLatest();
    onFocus();
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, []);
}
