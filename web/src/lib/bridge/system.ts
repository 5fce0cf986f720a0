import { useEffect, useState } from "react";
import { ignoreFailure } from "../errors";
import { commands, events } from "./bindings";
import { hasShell } from "./transport";

/** Every setter answers with the state now in force, which may not be the one asked for. */
export const system = {
  autostartGet: commands.autostartGet,
  autostartSet: commands.autostartSet,
  shortcutGet: commands.globalShortcutGet,
  shortcutSet: commands.globalShortcutSet,
  backgroundGet: commands.backgroundGet,
  backgroundSet: commands.backgroundSet,
  onSummon: events.tvixSummon,
  onOpenFailed: events.tvixOpenFailed,
};

type SystemValues = { autostart: boolean; shortcut: string | null; background: boolean };

export type SystemState = SystemValues & {
  setAutostart(enabled: boolean): Promise<void>;
  setShortcut(accelerator: string | null): Promise<void>;
  setBackground(enabled: boolean): Promise<void>;
};

export function useSystem(): SystemState | null {
  const [values, setValues] = useState<SystemValues | null>(null);

  useEffect(() => {
    if (!hasShell()) return;
    Promise.all([system.autostartGet(), system.shortcutGet(), system.backgroundGet()]).then(
      ([autostart, shortcut, background]) => setValues({ autostart, shortcut, background }),
      ignoreFailure,
    );
  }, []);

  if (!values) return null;
  const store = (change: Partial<SystemValues>) =>
    setValues((current) => current && { ...current, ...change });
  return {
    ...values,
    setAutostart: async (enabled) => store({ autostart: await system.autostartSet({ enabled }) }),
    setShortcut: async (accelerator) => store({ shortcut: await system.shortcutSet({ accelerator }) }),
    setBackground: async (enabled) => store({ background: await system.backgroundSet({ enabled }) }),
  };
}
