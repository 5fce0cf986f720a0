import { Badge, Button, cn } from "@tavix/ui-web";
import { ChatGptButton } from "@/components/chatgpt/ChatGptButton";
import { ChatGptLogo } from "@/components/chatgpt/ChatGptLogo";
import { Note } from "@/components/PanelPage";
import { chat, type ProviderView } from "@/lib/bridge/chat";
import { deploymentLink } from "@/lib/bridge/transport";
import { modelLabel } from "@/lib/model-label";
import { hasPlanAccess, isChatGpt, isSignedIn, isUsable, offersModels } from "@/lib/providers";
import type { Run } from "@/lib/use-action";
import { OnOffButton } from "./OnOffButton";

const SCHEDULED_USE = "Use ChatGPT plan for scheduled missions";

type Props = {
  provider: ProviderView;
  run: Run;
  onEdit: () => void;
  onSignIn: () => void;
  onRemove: () => void;
};

async function signOut(id: string) {
  if (!(await chat.signOutChatGpt({ id })).revocationConfirmed) {
    throw new Error("Signed out locally. Open ChatGPT settings to confirm access is revoked.");
  }
}

export function ProviderRow({ provider, run, onEdit, onSignIn, onRemove }: Props) {
  const { id, name } = provider;
  const chatGpt = isChatGpt(provider);
  const scheduledUse = provider.chatgpt?.backgroundAllowed ?? false;

  return (
    <li className="flex flex-col gap-2.5">
      <ProviderSummary provider={provider} />
      <div className="flex flex-wrap gap-1.5">
        {!provider.isDefault && (
          <Button
            variant="outline"
            size="sm"
            disabled={chatGpt && !offersModels(provider)}
            onClick={() => run(() => chat.setDefaultProvider({ id }))}
          >
            Set default
          </Button>
        )}
        {isUsable(provider) && (
          <Button
            variant="outline"
            size="sm"
            aria-label={`Refresh models of ${name}`}
            onClick={() => run(() => chat.refreshProviderModels({ id }))}
          >
            Refresh
          </Button>
        )}
        {!chatGpt && (
          <Button variant="outline" size="sm" onClick={onEdit}>
            Edit
          </Button>
        )}
        {!isUsable(provider) && <ChatGptButton size="sm" provider={provider} onClick={onSignIn} />}
        {isSignedIn(provider) && (
          <Button variant="ghost" size="sm" onClick={() => run(() => signOut(id))}>
            Sign out
          </Button>
        )}
        {chatGpt && deploymentLink("chatgptUsagePage") && (
          <Button variant="ghost" size="sm" onClick={() => run(chat.openChatGptUsage)}>
            Manage usage
          </Button>
        )}
        {!isSignedIn(provider) && (
          <Button variant="ghost" size="sm" onClick={onRemove}>
            Remove
          </Button>
        )}
      </div>
      {hasPlanAccess(provider) && (
        <div className="flex items-center justify-between gap-3">
          <Note>{SCHEDULED_USE}</Note>
          <OnOffButton
            label={`${SCHEDULED_USE} with ${name}`}
            on={scheduledUse}
            onToggle={() => run(() => chat.setChatGptBackground({ id, allowed: !scheduledUse }))}
          />
        </div>
      )}
    </li>
  );
}

function ProviderSummary({ provider }: { provider: ProviderView }) {
  const chatGpt = isChatGpt(provider);
  const source = chatGpt ? provider.chatgpt?.email || "ChatGPT" : provider.baseUrl;
  const models = provider.models.map((model) => modelLabel(provider, model)).join(", ");
  const connected = hasPlanAccess(provider);

  return (
    <div className="flex flex-col gap-1 text-xs text-muted-foreground">
      <div className="flex items-center gap-2 text-sm font-medium text-foreground">
        {chatGpt && <ChatGptLogo />}
        <span className="truncate">{provider.name}</span>
        {provider.isDefault && <Badge variant="outline">Default</Badge>}
      </div>
      <p className="line-clamp-2 wrap-anywhere">{models ? `${source} · ${models}` : source}</p>
      {chatGpt && (
        <p className="flex items-center gap-1.5">
          <span className={cn("size-1.5 rounded-full", connected ? "bg-success" : "bg-warning")} />
          {connected ? "Connected" : isSignedIn(provider) ? "Plan access required" : "Signed out"}
        </p>
      )}
    </div>
  );
}
