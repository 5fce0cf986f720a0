import { Button, Input } from "@tavix/ui-web";
import type { ChangeEvent } from "react";
import type { ProviderView } from "@/lib/bridge/chat";
import { onSubmit } from "@/lib/forms";
import { STORED_KEY_PLACEHOLDER } from "@/lib/providers";

export type ProviderForm = {
  /** Empty for a new connection. */
  id: string;
  name: string;
  baseUrl: string;
  /** Empty keeps the stored key, which never reaches the page. */
  apiKey: string;
  hasStoredKey: boolean;
  models: string;
};

export function formOf(provider?: ProviderView): ProviderForm {
  const { id = "", name = "", baseUrl = "", hasApiKey = false, models = [] } = provider ?? {};
  return { id, name, baseUrl, apiKey: "", hasStoredKey: hasApiKey, models: models.join(", ") };
}

type Props = {
  form: ProviderForm;
  onChange: (form: ProviderForm) => void;
  onSave: () => void;
  onCancel: () => void;
};

export function ProviderEditor({ form, onChange, onSave, onCancel }: Props) {
  const bind = (key: "name" | "baseUrl" | "apiKey" | "models") => ({
    value: form[key],
    autoComplete: "off",
    spellCheck: false,
    onChange: (event: ChangeEvent<HTMLInputElement>) => onChange({ ...form, [key]: event.target.value }),
  });

  return (
    <form className="flex flex-col gap-2" onSubmit={onSubmit(onSave)}>
      <Input autoFocus aria-label="Provider name" placeholder="Name (OpenAI, Ollama, …)" {...bind("name")} />
      <Input aria-label="Base URL" placeholder="Base URL (https://api.openai.com/v1)" {...bind("baseUrl")} />
      <Input
        type="password"
        aria-label="API key"
        placeholder={form.hasStoredKey ? STORED_KEY_PLACEHOLDER : "API key"}
        {...bind("apiKey")}
      />
      <Input aria-label="Models" placeholder="Models, comma separated" {...bind("models")} />
      <div className="mt-1 flex gap-2">
        <Button type="submit">Save</Button>
        <Button variant="ghost" onClick={onCancel}>
          Cancel
        </Button>
      </div>
    </form>
  );
}
