import { Input, Label, Textarea } from "@tavix/ui-web";
import { useId, useState, type ChangeEvent } from "react";
import { DraftSuggestions } from "@/components/Suggestions";
import type { SetupField, SetupTexts } from "./setup-draft";

const FIELDS = [
  {
    field: "name",
    title: "Name",
    label: "Agent name",
    placeholder: "Name",
    suggestions: "Suggested agent names",
    lines: 1,
  },
  {
    field: "role",
    title: "Role",
    label: "Agent role",
    placeholder: "Software development specialist…",
    suggestions: "Suggested roles",
    lines: 3,
  },
  {
    field: "duties",
    title: "Responsibilities",
    label: "Agent responsibilities",
    placeholder: "What it does in a mission",
    suggestions: "Suggested responsibilities",
    lines: 2,
  },
  {
    field: "boundaries",
    title: "Boundaries",
    label: "Agent boundaries",
    placeholder: "What it must never do",
    suggestions: "Suggested boundaries",
    lines: 2,
  },
] as const;

type Props = {
  texts: SetupTexts;
  creating: boolean;
  suggestionsPaused: boolean;
  onChange: (texts: SetupTexts) => void;
};

/** The fields that describe an agent. Suggestions cost a model call, so only the active field asks for them. */
export function SetupFields({ texts, creating, suggestionsPaused, onChange }: Props) {
  const id = useId();
  const [active, setActive] = useState<SetupField | null>(creating ? "name" : null);
  const [accepted, setAccepted] = useState<SetupField | null>(null);
  const [typed, setTyped] = useState(false);

  function type(field: SetupField, text: string) {
    setTyped(true);
    setActive(field);
    setAccepted(null);
    onChange({ ...texts, [field]: text });
  }

  function accept(field: SetupField, text: string) {
    setAccepted(field);
    onChange({ ...texts, [field]: text });
    document.getElementById(id + field)?.focus();
  }

  return FIELDS.slice(creating ? 0 : 1).map(({ field, title, label, placeholder, suggestions, lines }) => {
    const control = {
      id: id + field,
      "aria-label": label,
      placeholder,
      value: texts[field],
      onFocus: () => setActive(field),
      onChange: (event: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) =>
        type(field, event.target.value),
    };
    return (
      <div key={field} className="flex flex-col gap-2">
        <Label htmlFor={control.id}>{title}</Label>
        {lines === 1 ? (
          <Input autoComplete="off" {...control} />
        ) : (
          <Textarea rows={lines} className="min-h-0" {...control} />
        )}
        {active === field && (
          <DraftSuggestions
            label={suggestions}
            request={{ field, draft: texts[field], context: texts }}
            disabled={suggestionsPaused || !(creating || typed) || accepted === field}
            onChoose={(text) => accept(field, text)}
          />
        )}
      </div>
    );
  });
}
