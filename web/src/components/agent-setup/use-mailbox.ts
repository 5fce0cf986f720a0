import { useEffect, useRef, useState } from "react";
import { chat, type MailStatus } from "@/lib/bridge/chat";
import { errorText } from "@/lib/errors";

const REREAD_MS: Record<string, number | undefined> = { provisioning: 1200, unavailable: 5000 };

const withoutAddress = (state: MailStatus["state"]): MailStatus => ({ state, address: null, recipients: [] });

export type Mailbox = { status: MailStatus | null; retry: () => Promise<void> };

/** Follows a bot's mailbox until it has settled. Without a bot nothing is read. */
export function useMailbox(botId: string | undefined, setError: (error: string) => void): Mailbox {
  const [status, setStatus] = useState<MailStatus | null>(null);
  // What a retry read, from which the following carries on.
  const [resumed, setResumed] = useState<MailStatus | null>(null);
  const retrying = useRef(false);

  useEffect(() => {
    if (botId === undefined) return;
    let active = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const follow = (answer: MailStatus | null) => {
      setStatus(answer ?? withoutAddress("unavailable"));
      const delay = answer && REREAD_MS[answer.state];
      if (delay) timer = setTimeout(read, delay);
    };
    const read = async () => {
      const answer = await chat.mailStatus({ botId }).catch(() => null);
      if (active) follow(answer);
    };
    if (resumed) follow(resumed);
    else void read();
    return () => {
      active = false;
      clearTimeout(timer);
    };
  }, [botId, resumed]);

  async function retry() {
    if (botId === undefined || retrying.current) return;
    retrying.current = true;
    setError("");
    setStatus(withoutAddress("provisioning"));
    try {
      await chat.provisionMail({ botId });
      setResumed(await chat.mailStatus({ botId }));
    } catch (failure) {
      setStatus(withoutAddress("failed"));
      setError(errorText(failure));
    } finally {
      retrying.current = false;
    }
  }

  return { status, retry };
}
