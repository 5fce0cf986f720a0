import { Button, Card } from "@tavix/ui-web";
import { ArrowRight } from "lucide-react";
import type { ReactNode } from "react";
import { useNavigate } from "react-router";
import { ChatGptButton } from "@/components/chatgpt/ChatGptButton";
import { ChatGptLogo } from "@/components/chatgpt/ChatGptLogo";
import { ChatGptWelcome } from "@/components/chatgpt/ChatGptWelcome";
import { PendingSignIn } from "@/components/chatgpt/PendingSignIn";
import { ChromeConnection, useChromeConnection } from "@/components/ChromeConnection";
import { ErrorLine } from "@/components/ErrorLine";
import { OfficialAgentLinks } from "@/components/OfficialAgentLinks";
import { PageLink } from "@/components/PageLink";
import { completeOnboarding } from "@/lib/onboarding";
import { hasPlanAccess, offersModels } from "@/lib/providers";
import { API_PROVIDERS, isConnected, type ApiProvider } from "./api-providers";
import { ConnectionRow } from "./ConnectionRow";
import { KeyForm } from "./KeyForm";
import { useOnboarding, type Onboarding } from "./use-onboarding";

export function OnboardingPage() {
  const navigate = useNavigate();
  const onboarding = useOnboarding();
  const chrome = useChromeConnection();
  const { connections, loader, working, error } = onboarding;
  const hasModels = connections.some(offersModels);

  function finish() {
    completeOnboarding();
    void navigate("/", { replace: true });
  }

  return (
    <main className="flex h-full overflow-y-auto bg-radial-[at_top] from-white/6 to-transparent to-60% px-6 text-sm">
      <div className="m-auto flex w-full max-w-lg flex-col gap-5 py-6">
        <header>
          <p className="font-medium text-muted-foreground">tavix</p>
          <h1 className="text-3xl font-semibold tracking-tight">Connect your AI</h1>
        </header>

        <Group title="Connect directly">
          <ChatGptCard onboarding={onboarding} />
          <OfficialAgentLinks disabled={working} />
        </Group>
        <Group title="Connect with an API key">
          <Card className="[&>*+*]:border-t">
            {API_PROVIDERS.map((provider) => (
              <ApiProviderRow key={provider.name} provider={provider} onboarding={onboarding} />
            ))}
          </Card>
        </Group>

        {error && (
          <div className="flex items-center justify-between gap-3">
            <ErrorLine error={error} />
            {loader.error && (
              <Button variant="outline" size="sm" onClick={loader.refresh}>
                Retry
              </Button>
            )}
          </div>
        )}
        {chrome && (
          <Group title="Chrome">
            <Card className="p-3.5">
              <ChromeConnection connected={chrome.connected} />
            </Card>
          </Group>
        )}

        <footer className="flex items-center justify-between">
          <Button variant="ghost" className="-ml-3" render={<PageLink to="/settings" disabled={working} />}>
            Other providers
          </Button>
          <Button variant={hasModels ? "default" : "outline"} size="lg" disabled={working} onClick={finish}>
            {hasModels ? "Continue" : "Set up later"} <ArrowRight />
          </Button>
        </footer>
      </div>
      <ChatGptWelcome providers={connections} />
    </main>
  );
}

function Group({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="flex flex-col gap-2">
      <h2 className="text-[0.8125rem] font-medium text-muted-foreground">{title}</h2>
      {children}
    </section>
  );
}

function ChatGptCard({ onboarding }: { onboarding: Onboarding }) {
  const { connections, chatGpt, loader, signIn, working, connectChatGpt } = onboarding;
  return (
    <Card>
      <ConnectionRow
        name="ChatGPT"
        description="Use your eligible ChatGPT plan"
        icon={ChatGptLogo}
        connected={connections.filter(hasPlanAccess).some(offersModels)}
        action={
          <ChatGptButton
            size="sm"
            provider={chatGpt}
            disabled={working || !loader.data}
            onClick={connectChatGpt}
          >
            {chatGpt && hasPlanAccess(chatGpt) ? "Refresh models" : undefined}
          </ChatGptButton>
        }
      >
        {signIn.pending && <PendingSignIn onCancel={signIn.cancel} />}
      </ConnectionRow>
    </Card>
  );
}

function ApiProviderRow({ provider, onboarding }: { provider: ApiProvider; onboarding: Onboarding }) {
  const { connections, loader, keyFormOf, busy, working } = onboarding;
  const connected = isConnected(provider, connections);
  const open = keyFormOf === provider;

  return (
    <ConnectionRow
      {...provider}
      connected={connected}
      action={
        <Button
          variant="outline"
          size="sm"
          aria-label={`Use API key for ${provider.name}`}
          aria-expanded={open}
          disabled={working || !loader.data}
          onClick={() => onboarding.showKeyForm(open ? null : provider)}
        >
          Use API key
        </Button>
      }
    >
      {open && !connected && (
        <KeyForm
          name={provider.name}
          busy={busy}
          onConnect={(key) => onboarding.connectKey(provider, key)}
          onGetKey={() => onboarding.openKeyPage(provider)}
        />
      )}
    </ConnectionRow>
  );
}
