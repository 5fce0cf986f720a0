import { Button, Input } from "@tavix/ui-web";
import { useState } from "react";
import { onSubmit } from "@/lib/forms";
import type { Run } from "@/lib/use-action";

type Props = {
  label: string;
  placeholder: string;
  secret?: boolean;
  /** The button's text, and its accessible name where that says more. */
  action: string;
  actionLabel?: string;
  accepts?: (text: string) => boolean;
  run: Run;
  submit: (text: string) => Promise<unknown>;
};

/** One field and its button. The text is submitted trimmed, and cleared once it has been accepted. */
export function EntryForm({
  label,
  placeholder,
  secret,
  action,
  actionLabel,
  accepts = Boolean,
  run,
  submit,
}: Props) {
  const [text, setText] = useState("");
  const [busy, setBusy] = useState(false);

  async function send() {
    setBusy(true);
    await run(() => submit(text.trim()).then(() => setText("")));
    setBusy(false);
  }

  return (
    <form className="flex gap-2" onSubmit={onSubmit(send)}>
      <Input
        type={secret ? "password" : "text"}
        className={secret ? undefined : "font-mono text-xs"}
        aria-label={label}
        placeholder={placeholder}
        autoComplete="off"
        spellCheck={false}
        value={text}
        onChange={(event) => setText(event.target.value)}
      />
      <Button
        type="submit"
        variant="outline"
        size="lg"
        aria-label={actionLabel}
        disabled={busy || !accepts(text.trim())}
      >
        {action}
      </Button>
    </form>
  );
}
