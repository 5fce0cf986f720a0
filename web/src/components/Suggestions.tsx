import { Button } from "@tavix/ui-web";
import { useEffect, useEffectEvent, useState } from "react";
import { draftSuggestions, type SuggestionRequest } from "@/lib/bridge/draft-suggestions";
import { ignoreFailure } from "@/lib/errors";

const TYPING_PAUSE_MS = 650;

type Labels = Record<string, string>;
type OptionsProps = { label: string; values: string[]; labels?: Labels; onChoose: (value: string) => void };

export function SuggestionOptions({ label, values, labels, onChoose }: OptionsProps) {
  if (values.length === 0) return null;
  return (
    <div role="group" aria-label={label} className="flex max-h-24 shrink-0 flex-wrap gap-1.5 overflow-y-auto">
      {[...new Set(values)].map((value) => (
        <Button
          key={value}
          variant="outline"
          size="xs"
          className="h-auto min-h-7 max-w-full rounded-xl px-2.5 py-1 text-left font-normal wrap-anywhere whitespace-normal text-muted-foreground -outline-offset-2 hover:text-foreground"
          onClick={() => onChoose(value)}
        >
          {labels?.[value] ?? value}
        </Button>
      ))}
    </div>
  );
}

type DraftProps = {
  label: string;
  request: SuggestionRequest;
  disabled?: boolean;
  /** When given, only its keys are offered, under its labels. */
  options?: Labels;
  onChoose: (value: string) => void;
};

/** Suggestions for a form field, asked for again whenever the request changes and typing has paused. */
export function DraftSuggestions({ label, request, disabled = false, options, onChoose }: DraftProps) {
  const identity = disabled ? null : JSON.stringify(request);
  const draft = request.draft.trim();
  const [answer, setAnswer] = useState<{ identity: string; values: string[] } | null>(null);
  const ask = useEffectEvent(() => draftSuggestions(request));

  useEffect(() => {
    if (identity === null) return;
    let active = true;
    const load = async () => {
      const values = await ask().catch(() => []);
      if (active) setAnswer({ identity, values });
    };
    const timer = setTimeout(load, draft ? TYPING_PAUSE_MS : 0);
    return () => {
      active = false;
      clearTimeout(timer);
    };
  }, [identity, draft]);

  const values = answer?.identity === identity ? answer.values : [];
  return (
    <SuggestionOptions
      label={label}
      labels={options}
      values={values.filter((value) => (options ? Object.hasOwn(options, value) : value !== draft))}
      onChoose={(value) => {
        setAnswer(null);
        onChoose(value);
      }}
    />
  );
}

type NextPromptProps = { request: SuggestionRequest; hidden?: boolean; onChoose: (value: string) => void };

/** Asks once, with the request that it was created with; give it a new key for each reply. */
export function NextPromptSuggestions({ request, hidden = false, onChoose }: NextPromptProps) {
  const [firstRequest] = useState(request);
  const [values, setValues] = useState<string[]>([]);

  useEffect(() => {
    draftSuggestions(firstRequest).then(setValues, ignoreFailure);
  }, [firstRequest]);

  return (
    <SuggestionOptions
      label="Suggested next prompts"
      values={hidden ? [] : values}
      onChoose={(value) => {
        setValues([]);
        onChoose(value);
      }}
    />
  );
}
