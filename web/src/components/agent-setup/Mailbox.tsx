import { Button, Textarea } from "@tavix/ui-web";
import { Mail } from "lucide-react";
import { Disclosure } from "@/components/Disclosure";
import { Shimmer } from "@/components/Shimmer";
import type { Mailbox } from "./use-mailbox";

type MailLineProps = { mailbox: Mailbox; onError: (error: string) => void };

export function MailLine({ mailbox: { status, retry }, onError }: MailLineProps) {
  if (!status || status.state === "unavailable") return null;
  const { address, state } = status;

  async function copy(text: string) {
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      onError("Could not copy address");
    }
  }

  return (
    <div className="flex min-h-7 items-center gap-2.5 text-[0.8125rem]">
      <Mail className="size-4 shrink-0 text-muted-foreground" />
      {address ? (
        <>
          <span className="flex-1 wrap-anywhere">{address}</span>
          <Button variant="outline" size="sm" onClick={() => copy(address)}>
            Copy address
          </Button>
        </>
      ) : state === "failed" ? (
        <>
          <span className="flex-1 text-muted-foreground">Email provisioning failed</span>
          <Button variant="outline" size="sm" onClick={retry}>
            Retry
          </Button>
        </>
      ) : (
        <Shimmer label="Provisioning email…" />
      )}
    </div>
  );
}

export function MailRecipients({ text, onChange }: { text: string; onChange: (text: string) => void }) {
  return (
    <Disclosure summary="Scheduled email recipients">
      <Textarea
        rows={2}
        className="min-h-0"
        aria-label="Preapproved recipients for scheduled email"
        placeholder="One address per line"
        spellCheck={false}
        value={text}
        onChange={(event) => onChange(event.target.value)}
      />
    </Disclosure>
  );
}
