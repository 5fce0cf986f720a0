import { Button } from "@tavix/ui-web";
import { Plus } from "lucide-react";
import { useState } from "react";
import { Link } from "react-router";
import { ChatGptButton } from "@/components/chatgpt/ChatGptButton";
import { ChatGptWelcome } from "@/components/chatgpt/ChatGptWelcome";
import { PendingSignIn } from "@/components/chatgpt/PendingSignIn";
import { ErrorLine } from "@/components/ErrorLine";
import { Note, RowList, Section } from "@/components/PanelPage";
import { chat, type ProviderView } from "@/lib/bridge/chat";
import { useAction, type Run } from "@/lib/use-action";
import { useChatGptSignIn } from "@/lib/use-chatgpt-sign-in";
import { formOf, ProviderEditor, type ProviderForm } from "./ProviderEditor";
import { ProviderRow } from "./ProviderRow";

type Props = { providers: ProviderView[] | null; onChanged: () => void };

export function ProvidersSection({ providers, onChanged }: Props) {
  const [form, setForm] = useState<ProviderForm | null>(null);
  const action = useAction();
  const signIn = useChatGptSignIn(onChanged, (message) => {
    action.setError(message);
    onChanged();
  });
  const working = action.busy || signIn.pending;
  const run: Run = (work) => action.run(work).then(onChanged);

  function startSignIn(provider?: ProviderView) {
    action.setError("");
    void signIn.start(provider?.id, provider?.chatgpt?.signedIn);
  }

  async function save({ id, name, baseUrl, apiKey, models }: ProviderForm) {
    const modelIds = models.split(",").map((model) => model.trim());
    await chat.saveProvider({ id, name, baseUrl, apiKey, models: modelIds.filter(Boolean) });
    setForm(null);
  }

  async function remove(id: string) {
    await chat.removeProvider({ id });
    setForm((current) => (current?.id === id ? null : current));
  }

  return (
    <Section title="AI providers">
      <fieldset disabled={working} className="flex min-w-0 flex-col gap-3">
        <RowList className="border-b pb-3">
          {providers?.map((provider) => (
            <ProviderRow
              key={provider.id}
              provider={provider}
              run={run}
              onEdit={() => setForm(formOf(provider))}
              onSignIn={() => startSignIn(provider)}
              onRemove={() => run(() => remove(provider.id))}
            />
          ))}
        </RowList>
        {form ? (
          <ProviderEditor
            key={form.id}
            form={form}
            onChange={setForm}
            onSave={() => run(() => save(form))}
            onCancel={() => setForm(null)}
          />
        ) : (
          <>
            {providers?.length === 0 && <Note>No connections yet.</Note>}
            <div className="flex flex-wrap gap-2">
              <ChatGptButton onClick={() => startSignIn()} />
              <Button variant="outline" render={<Link to="/onboarding" />}>
                Connection setup
              </Button>
              <Button variant="outline" onClick={() => setForm(formOf())}>
                <Plus /> Add provider
              </Button>
            </div>
          </>
        )}
      </fieldset>
      {signIn.pending && <PendingSignIn onCancel={signIn.cancel} />}
      <ErrorLine error={action.error} />
      <ChatGptWelcome providers={providers ?? []} />
    </Section>
  );
}
