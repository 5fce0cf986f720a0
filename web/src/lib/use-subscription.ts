import { useEffect, useEffectEvent } from "react";
import { release, type Unlisten } from "./bridge/transport";
import { ignoreFailure } from "./errors";

/** Follows one of the bridge's events while the view is mounted, always with the latest `handler`. */
export function useSubscription<Payload>(
  subscribe: (handler: (payload: Payload) => void) => Promise<Unlisten>,
  handler: (payload: Payload) => void,
): void {
  const handle = useEffectEvent(handler);
  useEffect(() => {
    const subscription = subscribe((payload) => handle(payload));
    subscription.catch(ignoreFailure);
    return () => release(subscription);
  }, [subscribe]);
}
