import { useEffect, useState } from "react";
import { chat, type MailStatus } from "@/lib/bridge/chat";
import { errorText } from "@/lib/errors";

const REREAD_MS: Record<string, number | undefined> = { provisioning: 1200, unavailable: 5000 };

const withoutAddress = (state: MailStatus["state"]): MailStatus => ({ state, address: null, recipients: [] });

export type Mailbox = { status: MailStatus | null; retry: () => Promise<void> };

/** Follows a bot's mailbox until it has settled. Without a bot nothing is read. */
export function useMailbox(botId: string | undefined, setError: (error: string) => void): Mailbox {
  const [status, setStatus] = useState<MailStatus | null>(null);
  const [retries, setRetries] = useState(0);

  useEffect(() => {
    if (botId === undefined) return;
    let active = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const read = async () => {
      const answer = await chat.mailStatus(botId).catch(() => null);
      if (!active) return;
      setStatus(answer ?? withoutAddress("unavailable"));
      const delay = answer && REREAD_MS[answer.state];
      if (delay) timer = setTimeout(read, delay);
    };
    void read();
    return () => {
      active = false;
      clearTimeout(timer);
    };
  }, [botId, retries]);

  async function retry() {
    if (botId === undefined) return;
    setError("");
    setStatus(withoutAddress("provisioning"));
    try {
      await chat.provisionMail(botId);
      setRetries((count) => count + 1);
    } catch (failure) {
      setStatus(withoutAddress("failed"));
      setError(errorText(failure));
    }
  }

  return { status, retry };
}
