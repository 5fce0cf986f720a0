import { IconButton, Input, Label, Switch } from "@tavix/ui-web";
import { X } from "lucide-react";
import { useState } from "react";
import { ErrorLine } from "@/components/ErrorLine";
import { Note, RowList, Section } from "@/components/PanelPage";
import { agentName } from "@/lib/agent-names";
import { chat, type BotDashboardView } from "@/lib/bridge/chat";
import { formatRelativeTime } from "@/lib/relative-time";
import { updateSettings } from "@/lib/update-settings";
import { useAction } from "@/lib/use-action";
import { useLive } from "@/lib/use-live";

export function RememberedFacts({ agents }: { agents: BotDashboardView[] }) {
  const facts = useLive(chat.memoryList);
  const settings = useLive(chat.getSettings);
  const { error, run } = useAction();
  const [filter, setFilter] = useState("");

  const needle = filter.trim().toLowerCase();
  const shown = (facts.data ?? [])
    .map((fact) => ({ ...fact, owner: agentName(agents, fact.botId) }))
    .filter(({ content, owner }) => [content, owner].some((text) => text.toLowerCase().includes(needle)));

  return (
    <Section title="Remembered facts">
      <Label className="justify-between font-normal text-muted-foreground">
        Remember automatically
        <Switch
          checked={settings.data?.autoMemory ?? false}
          onCheckedChange={(autoMemory) => run(() => updateSettings({ autoMemory }).then(settings.refresh))}
        />
      </Label>
      <Input
        aria-label="Filter facts"
        placeholder="Filter facts…"
        value={filter}
        onChange={(event) => setFilter(event.target.value)}
      />
      <ErrorLine error={error} />
      <RowList className="max-h-80 overflow-y-auto">
        {shown.map(({ id, content, owner, createdAt }) => (
          <li key={id} className="flex items-start gap-3">
            <div className="min-w-0 flex-1">
              <p className="wrap-anywhere">{content}</p>
              <p className="mt-0.5 text-xs text-faint-foreground">
                {owner} · {formatRelativeTime(createdAt)}
              </p>
            </div>
            <IconButton
              label="Forget this fact"
              size="icon-sm"
              onClick={() => run(() => chat.memoryRemove({ id }).then(facts.refresh))}
            >
              <X />
            </IconButton>
          </li>
        ))}
      </RowList>
      {shown.length === 0 && (
        <Note>
          Nothing remembered yet. Agents store facts with memory.remember, or turn on automatic capture.
        </Note>
      )}
    </Section>
  );
}
