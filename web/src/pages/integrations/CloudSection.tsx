import { Badge } from "@tavix/ui-web";
import { Note, Section } from "@/components/PanelPage";
import { chat } from "@/lib/bridge/chat";
import { STORED_KEY_PLACEHOLDER } from "@/lib/providers";
import type { Run } from "@/lib/use-action";
import { useLive } from "@/lib/use-live";
import { EntryForm } from "./EntryForm";

export function CloudSection({ run }: { run: Run }) {
  const settings = useLive(chat.getSettings);
  const stored = settings.data?.hasE2bKey;

  return (
    <Section title="Cloud computer">
      <div className="flex items-baseline gap-2">
        <span className="font-medium">E2B</span>
        {stored ? (
          <Badge variant="outline">key saved</Badge>
        ) : (
          <Note>Agents can run their missions on an E2B desktop instead of this machine</Note>
        )}
      </div>
      <EntryForm
        secret
        label="E2B API key"
        placeholder={stored ? STORED_KEY_PLACEHOLDER : "e2b_…"}
        action="Save key"
        actionLabel="Save E2B key"
        run={run}
        submit={(key) => chat.setE2bKey({ apiKey: key }).then(settings.refresh)}
      />
    </Section>
  );
}
