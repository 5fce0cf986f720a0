import { Button } from "@tavix/ui-web";
import { Box, Cloud, ExternalLink, Laptop, Monitor } from "lucide-react";
import { chat, type Bot } from "@/lib/bridge/chat";
import { errorText } from "@/lib/errors";
import type { EnvironmentModel } from "./use-environment";

const ENVIRONMENTS = [
  { id: "host", label: "Local machine", icon: Laptop },
  { id: "e2b", label: "Cloud computer", icon: Cloud },
  { id: "vm", label: "Local microVM", icon: Box },
] as const;

type Props = {
  model: EnvironmentModel;
  bot?: Bot;
  hasE2bKey: boolean;
  sending: boolean;
  onError: (text: string) => void;
};

export function EnvironmentRow({ model, bot, hasE2bKey, sending, onError }: Props) {
  const { environment, preparingVm } = model;
  const offered = { host: true, e2b: hasE2bKey, vm: model.vmSupported };
  const effective = environment || bot?.sandbox.provider || "host";

  return (
    <div role="group" aria-label="Where this mission runs" className="flex flex-wrap gap-1">
      {ENVIRONMENTS.filter(({ id }) => offered[id]).map(({ id, label, icon: Icon }) => (
        <Button
          key={id}
          size="sm"
          variant={id === effective ? "secondary" : "ghost"}
          aria-pressed={id === effective}
          disabled={preparingVm || sending}
          onClick={() => model.choose(id)}
        >
          <Icon />
          {id === "vm" && preparingVm ? "Preparing…" : label}
        </Button>
      ))}
      <span className="flex-1" />
      {(environment === "e2b" || environment === "vm") && !model.desktopUrl && (
        <Button size="sm" variant="ghost" onClick={model.findDesktop}>
          <Monitor />
          Desktop
        </Button>
      )}
      {environment === "e2b" && bot?.sandbox.e2b.sandboxId && (
        <Button
          size="sm"
          variant="ghost"
          onClick={() => chat.botE2bLiveView({ botId: bot.id }).catch((error) => onError(errorText(error)))}
        >
          <ExternalLink />
          Live view
        </Button>
      )}
    </div>
  );
}
