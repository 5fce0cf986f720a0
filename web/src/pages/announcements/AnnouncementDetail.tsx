import { RetryAlert } from "@/components/RetryAlert";
import { announcements } from "@/lib/bridge/announcements";
import { usePoll } from "@/lib/use-poll";
import { Spinner } from "@tavix/ui-web";
import { useRef, useState } from "react";
import { refusalText } from "@/lib/errors";
import { reloadDelay } from "./meeting";
import { PlanPage } from "./PlanPage";
import { Room } from "./Room";

/** Follows one announcement and runs the actions on it, one at a time. */
export function AnnouncementDetail({ id, plan }: { id: string; plan: boolean }) {
  const {
    data: announcement,
    failure,
    restart,
  } = usePoll(() => announcements.get({ id }), { afterAnswer: reloadDelay }, id);
  const [acting, setActing] = useState(false);
  // Kept apart from the load's failure, which the next poll would clear before it could be read.
  const [actionError, setActionError] = useState("");
  const busy = useRef(false);

  async function act(action: () => Promise<unknown>) {
    if (busy.current) return;
    busy.current = true;
    setActing(true);
    setActionError("");
    try {
      await action();
      restart();
    } catch (cause) {
      setActionError(refusalText(cause, "Could not continue the announcement."));
    } finally {
      busy.current = false;
      setActing(false);
    }
  }

  function retry() {
    setActionError("");
    restart();
  }

  const error = failure ? refusalText(failure.cause, "Could not load the announcement.") : actionError;
  return (
    <>
      {error && <RetryAlert message={error} onRetry={retry} />}
      {!announcement ? (
        !error && <Spinner className="mx-auto mt-24 size-5" />
      ) : plan ? (
        <PlanPage
          announcement={announcement}
          acting={acting}
          onApprove={() => act(() => announcements.approve({ id }))}
          onDecide={(decisionId, approved) => act(() => announcements.decide({ id: decisionId, approved }))}
        />
      ) : (
        <Room
          announcement={announcement}
          acting={acting}
          onCoordinate={() => act(() => announcements.coordinate({ id }))}
        />
      )}
    </>
  );
}
