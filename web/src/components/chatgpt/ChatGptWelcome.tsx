import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@tavix/ui-web";
import { useState } from "react";
import { ErrorLine } from "@/components/ErrorLine";
import { chat, type ProviderView } from "@/lib/bridge/chat";
import { deploymentLink } from "@/lib/bridge/transport";
import { hasPlanAccess } from "@/lib/providers";
import { readStored, writeStored } from "@/lib/storage";
import { useAction } from "@/lib/use-action";
import { ChatGptLogo } from "./ChatGptLogo";

const KEY_PREFIX = "tavix.chatgpt.welcome.";

/** Says once for each connection that its ChatGPT plan is now in use. */
export function ChatGptWelcome({ providers }: { providers: ProviderView[] }) {
  const [dismissed, setDismissed] = useState<string[]>([]);
  const { error, setError, run } = useAction();
  const provider = providers
    .filter(hasPlanAccess)
    .find(({ id }) => !dismissed.includes(id) && readStored(KEY_PREFIX + id) !== "1");

  function dismiss() {
    if (!provider) return;
    writeStored(KEY_PREFIX + provider.id, "1");
    setDismissed([...dismissed, provider.id]);
    setError("");
  }

  return (
    <Dialog open={provider !== undefined} onOpenChange={dismiss}>
      <DialogContent>
        <ChatGptLogo className="size-8" />
        <DialogHeader>
          <DialogTitle>You're using your ChatGPT plan</DialogTitle>
          <DialogDescription>
            Eligible requests in tavix use your ChatGPT plan. Manage usage in ChatGPT settings.
          </DialogDescription>
        </DialogHeader>
        <ErrorLine error={error && "Couldn't open ChatGPT settings."} />
        <DialogFooter>
          {deploymentLink("chatgptUsagePage") && (
            <Button variant="outline" onClick={() => run(chat.openChatGptUsage)}>
              Manage usage
            </Button>
          )}
          <Button onClick={dismiss}>Got it</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
