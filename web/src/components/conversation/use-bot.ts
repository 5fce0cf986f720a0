import { useCallback, useEffect, useState } from "react";
import { chat, type Bot, type SettingsView } from "@/lib/bridge/chat";
import { errorText, ignoreFailure } from "@/lib/errors";

/** The conversation's bot and the settings that it inherits, read again whenever the view comes back into sight. */
export function useBot(botId: string, visible: boolean, setError: (text: string) => void) {
  const [bot, setBot] = useState<Bot>();
  const [settings, setSettings] = useState<SettingsView>();

  const reloadBot = useCallback(async () => {
    try {
      const found = (await chat.listBots()).find(({ id }) => id === botId);
      setBot(found);
      if (!found) setError("Agent not found.");
    } catch (error) {
      setError(errorText(error));
    }
  }, [botId, setError]);

  useEffect(() => {
    if (!visible) return;
    void reloadBot();
    chat.getSettings().then(setSettings, ignoreFailure);
  }, [visible, reloadBot]);

  return {
    bot,
    settings,
    reloadBot,
    needsSetup: bot !== undefined && !bot.setup.role.trim() && !bot.systemPrompt.trim(),
  };
}
