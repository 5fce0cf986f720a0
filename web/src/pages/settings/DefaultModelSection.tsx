import { Button, Input, NativeSelect, NativeSelectOptGroup, NativeSelectOption } from "@tavix/ui-web";
import { useState } from "react";
import { ErrorLine } from "@/components/ErrorLine";
import { Note, Section } from "@/components/PanelPage";
import type { ProviderView } from "@/lib/bridge/chat";
import { onSubmit } from "@/lib/forms";
import { CHATGPT_PREFIX, modelLabel } from "@/lib/model-label";
import { isUsable } from "@/lib/providers";
import { updateSettings } from "@/lib/update-settings";
import { useAction } from "@/lib/use-action";

type Props = {
  /** The stored default model; absent until the settings have loaded. */
  stored: string | undefined;
  providers: ProviderView[];
  onSaved: () => void;
};

export function DefaultModelSection({ stored, providers, onSaved }: Props) {
  const [edited, setEdited] = useState<string>();
  // The field stays while it is typed in, even when the text passes through the name of a listed model.
  const [typing, setTyping] = useState(false);
  const [saved, setSaved] = useState(false);
  const { busy, error, run } = useAction();

  const model = edited ?? stored ?? "";
  const known = providers.some(({ models }) => models.includes(model));
  const unavailable = !known && model.startsWith(CHATGPT_PREFIX);
  const selected = known || unavailable;
  const withModels = providers.filter(({ models }) => models.length > 0);

  function edit(value: string, typed: boolean) {
    setTyping(typed);
    setEdited(value);
    setSaved(false);
  }

  async function save() {
    await updateSettings(edited === undefined ? {} : { defaultModel: edited });
    setEdited(undefined);
    setTyping(false);
    setSaved(true);
    onSaved();
  }

  return (
    <Section title="Default model">
      <form className="flex flex-col gap-2" onSubmit={onSubmit(() => run(save))}>
        {(selected || withModels.length > 0) && (
          <NativeSelect
            aria-label="Saved default model"
            value={selected ? model : ""}
            onChange={(event) => edit(event.target.value, false)}
          >
            <NativeSelectOption value="">Custom model</NativeSelectOption>
            {unavailable && (
              <NativeSelectOption disabled value={model}>
                ChatGPT model unavailable
              </NativeSelectOption>
            )}
            {withModels.map((provider) => (
              <NativeSelectOptGroup key={provider.id} label={provider.name}>
                {provider.models.map((id, index) => (
                  <NativeSelectOption key={index} value={id} disabled={!isUsable(provider)}>
                    {modelLabel(provider, id)}
                  </NativeSelectOption>
                ))}
              </NativeSelectOptGroup>
            ))}
          </NativeSelect>
        )}
        {(!selected || typing) && (
          <Input
            aria-label="Default model"
            placeholder="Default model"
            spellCheck={false}
            value={model}
            onChange={(event) => edit(event.target.value, true)}
          />
        )}
        <div className="mt-1 flex items-center gap-3">
          <Button type="submit" variant="outline" disabled={unavailable || busy}>
            Save
          </Button>
          {saved && <Note role="status">Saved</Note>}
        </div>
      </form>
      <ErrorLine error={error} />
    </Section>
  );
}
