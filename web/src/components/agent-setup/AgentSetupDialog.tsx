import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@tavix/ui-web";
import { useRef, useState, type RefObject } from "react";
import { ErrorLine } from "@/components/ErrorLine";
import type { Bot } from "@/lib/bridge/chat";
import { onSubmit } from "@/lib/forms";
import { useAction } from "@/lib/use-action";
import { CloudDesktop } from "./CloudDesktop";
import { FolderGrants } from "./FolderGrants";
import { MailLine, MailRecipients } from "./Mailbox";
import { Profile } from "./Profile";
import { draftOf, isReady, saveDraft, type SetupDraft } from "./setup-draft";
import { SetupFields } from "./SetupFields";
import { useMailbox } from "./use-mailbox";

type Props = {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The bot to edit. Without one the dialog creates a bot. */
  bot?: Bot | null;
  onSaved: (botId: string) => void;
};

export function AgentSetupDialog({ open, onOpenChange, bot, onSaved }: Props) {
  const formRef = useRef<HTMLFormElement>(null);

  // The content outlives a closing by its animation, so a quick reopening needs a new key to start afresh.
  const [opening, setOpening] = useState({ open, count: 0 });
  if (open !== opening.open) setOpening({ open, count: opening.count + Number(open) });

  return (
    <Dialog open={open} onOpenChange={(next) => onOpenChange(next)}>
      <DialogContent
        className="sm:max-w-lg"
        initialFocus={() => formRef.current?.querySelector<HTMLElement>("input, textarea")}
      >
        <DialogHeader>
          <DialogTitle className="wrap-anywhere">{bot ? `Set up ${bot.name}` : "Create agent"}</DialogTitle>
          <DialogDescription>Define what this agent is before it runs a mission.</DialogDescription>
        </DialogHeader>
        <SetupForm
          key={`${opening.count}:${bot?.id}`}
          ref={formRef}
          open={open}
          bot={bot ?? undefined}
          onSaved={onSaved}
          onDone={() => onOpenChange(false)}
        />
      </DialogContent>
    </Dialog>
  );
}

type SetupFormProps = {
  ref: RefObject<HTMLFormElement | null>;
  open: boolean;
  bot: Bot | undefined;
  onSaved: (botId: string) => void;
  onDone: () => void;
};

function SetupForm({ ref, open, bot, onSaved, onDone }: SetupFormProps) {
  const [draft, setDraft] = useState(() => draftOf(bot));
  const action = useAction();
  const mailbox = useMailbox(open ? bot?.id : undefined, action.setError);
  const canSubmit = open && !action.busy && isReady(draft, bot);
  const edit = (change: Partial<SetupDraft>) => setDraft((current) => ({ ...current, ...change }));

  function submit() {
    if (!canSubmit) return;
    void action.run(async () => {
      onSaved(await saveDraft(draft, bot));
      onDone();
    });
  }

  return (
    <form ref={ref} className="flex flex-col gap-4" onSubmit={onSubmit(submit)}>
      <MailLine mailbox={mailbox} onError={action.setError} />
      {bot && <Profile bot={bot} action={action} />}
      <SetupFields
        texts={draft.texts}
        creating={!bot}
        suggestionsPaused={!open || action.busy}
        onChange={(texts) => edit({ texts })}
      />
      {mailbox.status?.state === "active" && (
        <MailRecipients
          text={draft.recipients ?? mailbox.status.recipients.join("\n")}
          onChange={(recipients) => edit({ recipients })}
        />
      )}
      {bot && (
        <FolderGrants
          grants={draft.grants}
          onChange={(grants) => edit({ grants })}
          onError={action.setError}
        />
      )}
      {bot && <CloudDesktop bot={bot} action={action} onReleased={() => onSaved(bot.id)} />}
      <DialogFooter>
        <ErrorLine error={action.error} className="flex-1" />
        <Button type="submit" size="lg" disabled={!canSubmit}>
          {bot ? "Save" : "Create"}
        </Button>
      </DialogFooter>
    </form>
  );
}
