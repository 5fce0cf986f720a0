import { Button } from "@tavix/ui-web";
import { Check, Mail } from "lucide-react";
import { ErrorLine } from "@/components/ErrorLine";
import { Note, Section } from "@/components/PanelPage";
import { chat } from "@/lib/bridge/chat";
import { useAction } from "@/lib/use-action";
import { useLive } from "@/lib/use-live";

export function CorporateMailSection() {
  const configured = useLive(chat.corporateMailConfigured);
  const { busy, error, run } = useAction();

  return (
    <Section title="Corporate email">
      {configured.data ? (
        <Note className="flex items-center gap-2">
          <Check className="size-4 text-success" /> Installation enrolled
        </Note>
      ) : (
        <Button
          variant="outline"
          className="self-start"
          disabled={busy}
          onClick={() => run(() => chat.enrollCorporateMail().then(configured.refresh))}
        >
          <Mail /> Enable agent email
        </Button>
      )}
      <ErrorLine error={error} />
    </Section>
  );
}
