import { IconButton } from "@tavix/ui-web";
import { X } from "lucide-react";
import { useState } from "react";
import { system } from "@/lib/bridge/system";
import { useSubscription } from "@/lib/use-subscription";

/**
 * Says why a link that was followed opened nothing, such as when this computer has no browser: the desktop's
 * sentence, until it is dismissed or the next one replaces it.
 */
export function OpenFailure() {
  const [sentence, setSentence] = useState<string>();
  useSubscription(system.onOpenFailed, setSentence);
  if (!sentence) return null;
  return (
    <div
      role="alert"
      className="fixed top-6 left-1/2 z-50 flex w-max max-w-[min(32rem,calc(100vw-2rem))] -translate-x-1/2 items-center gap-2 rounded-xl border border-white/10 bg-popover py-2 ps-4 pe-2 text-sm shadow-floating"
    >
      <p className="wrap-anywhere text-destructive">{sentence}</p>
      <IconButton label="Dismiss" size="icon-sm" onClick={() => setSentence(undefined)}>
        <X />
      </IconButton>
    </div>
  );
}
