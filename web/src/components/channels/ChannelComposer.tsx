import { ErrorLine } from "@/components/ErrorLine";
import { RequestIds } from "@/lib/request-ids";
import { Button, Label, Textarea } from "@tavix/ui-web";
import { type ReactNode, type SubmitEvent, useId, useState } from "react";

const MAX_BODY_BYTES = 2000;

type ChannelComposerProps<Post> = {
  placeholder: string;
  /** The post for a trimmed body, or null while another field is missing. */
  compose: (body: string) => Post | null;
  send: (requestId: string, post: Post) => Promise<unknown>;
  onSent: () => void;
  /** Further fields, shown above the message. */
  children?: ReactNode;
};

export function ChannelComposer<Post>({
  placeholder,
  compose,
  send,
  onSent,
  children,
}: ChannelComposerProps<Post>) {
  const fieldId = useId();
  const [requestIds] = useState(() => new RequestIds());
  const [text, setText] = useState("");
  const [sending, setSending] = useState(false);
  const [failed, setFailed] = useState(false);

  const body = text.trim();
  const tooLong = new TextEncoder().encode(body).length > MAX_BODY_BYTES;
  const post = body && !tooLong ? compose(body) : null;

  async function submit(event: SubmitEvent) {
    event.preventDefault();
    if (sending || post === null) return;
    setSending(true);
    setFailed(false);
    try {
      await send(requestIds.idFor(JSON.stringify(post)), post);
      requestIds.forget();
      setText("");
      onSent();
    } catch {
      setFailed(true);
    } finally {
      setSending(false);
    }
  }

  return (
    <form onSubmit={submit} className="flex flex-col gap-2">
      {children}
      <Label htmlFor={fieldId}>Message</Label>
      <Textarea
        id={fieldId}
        required
        readOnly={sending}
        aria-invalid={tooLong}
        placeholder={placeholder}
        value={text}
        onChange={(event) => setText(event.target.value)}
        className="max-h-48"
      />
      <div className="flex items-center justify-end gap-3">
        {(tooLong || failed) && (
          <ErrorLine
            className="mr-auto"
            error={
              tooLong ? `Message exceeds ${MAX_BODY_BYTES} bytes.` : "Could not send the message. Try again."
            }
          />
        )}
        <Button type="submit" disabled={sending || post === null}>
          {sending ? "Sending…" : "Send"}
        </Button>
      </div>
    </form>
  );
}
