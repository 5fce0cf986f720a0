import { Button, cn, Input, Label, NativeSelect, NativeSelectOption } from "@tavix/ui-web";
import { Plus } from "lucide-react";
import { useState } from "react";
import { ErrorLine } from "@/components/ErrorLine";
import { chat, type BotDashboardView } from "@/lib/bridge/chat";
import { onSubmit } from "@/lib/forms";
import { useAction } from "@/lib/use-action";
import { DEFAULT_INTERVAL_SECONDS, parseInterval } from "./interval";

const FIELD = "min-w-0 flex-col items-stretch *:font-normal";

export function RoutineForm({ agents, onCreated }: { agents: BotDashboardView[]; onCreated: () => void }) {
  const [chosenBotId, setChosenBotId] = useState("");
  const [name, setName] = useState("");
  const [prompt, setPrompt] = useState("");
  const [intervalText, setIntervalText] = useState(String(DEFAULT_INTERVAL_SECONDS));
  const { busy, error, run } = useAction();
  const botId = (agents.find((agent) => agent.botId === chosenBotId) ?? agents[0])?.botId ?? "";

  async function create() {
    await chat.createRoutine({
      botId,
      name: name.trim(),
      prompt: prompt.trim(),
      model: "",
      intervalSeconds: parseInterval(intervalText),
    });
    setName("");
    setPrompt("");
    onCreated();
  }

  return (
    <>
      <form
        noValidate
        className="grid grid-cols-2 items-end gap-3 rounded-xl border bg-card p-4"
        onSubmit={onSubmit(() => run(create))}
      >
        <Label className={FIELD}>
          Agent
          <NativeSelect
            aria-label="Agent"
            value={botId}
            disabled={!botId}
            onChange={(event) => setChosenBotId(event.target.value)}
          >
            {agents.map((agent) => (
              <NativeSelectOption key={agent.botId} value={agent.botId}>
                {agent.name}
              </NativeSelectOption>
            ))}
          </NativeSelect>
        </Label>
        <Label className={FIELD}>
          Name
          <Input
            placeholder="Morning digest"
            value={name}
            onChange={(event) => setName(event.target.value)}
          />
        </Label>
        <Label className={cn(FIELD, "col-span-2")}>
          Prompt
          <Input
            placeholder="Summarize overnight activity"
            value={prompt}
            onChange={(event) => setPrompt(event.target.value)}
          />
        </Label>
        <Label className={FIELD}>
          Interval (s)
          <Input
            type="number"
            min={1}
            value={intervalText}
            onChange={(event) => setIntervalText(event.target.value)}
          />
        </Label>
        <Button
          type="submit"
          size="lg"
          className={cn("justify-self-end", !botId && "invisible")}
          disabled={busy || !botId || !name.trim() || !prompt.trim()}
        >
          <Plus /> Schedule
        </Button>
      </form>
      <ErrorLine error={error} />
    </>
  );
}
