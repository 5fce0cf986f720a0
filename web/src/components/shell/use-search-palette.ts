import { useEffect, useState } from "react";
import { system } from "@/lib/bridge/system";
import { useSubscription } from "@/lib/use-subscription";

/** Whether the palette is open: Command+K or Control+K toggles it, and the global shortcut opens it. */
export function useSearchPalette() {
  const [open, setOpen] = useState(false);
  useSubscription(system.onSummon, () => setOpen(true));

  useEffect(() => {
    function toggle(event: KeyboardEvent) {
      if (!(event.metaKey || event.ctrlKey) || event.key.toLowerCase() !== "k") return;
      event.preventDefault();
      setOpen((shown) => !shown);
    }
    window.addEventListener("keydown", toggle, true);
    return () => window.removeEventListener("keydown", toggle, true);
  }, []);

  return [open, setOpen] as const;
}
