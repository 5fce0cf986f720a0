import { chat, type SettingsView } from "./bridge/chat";

/** The back end stores both settings together, so the one that is not being changed is read first. */
export async function updateSettings(change: Partial<Pick<SettingsView, "defaultModel" | "autoMemory">>) {
  const { defaultModel, autoMemory } = { ...(await chat.getSettings()), ...change };
  await chat.setSettings({ defaultModel, autoMemory });
}
