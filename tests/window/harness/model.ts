// The scripted model of the browser's harness, as the window's default model.
import { MODEL_NAME } from "../../browser/harness/model";
import type { Page } from "./page";

/** Connects the window to the scripted model at `baseUrl` and makes it every new agent's model. */
export async function connectScriptedModel(page: Page, baseUrl: string): Promise<void> {
  await page.invoke("chat_provider_connect", { name: "Scripted", baseUrl, apiKey: "key" });
  await page.invoke("chat_settings_set", { defaultModel: MODEL_NAME, autoMemory: false });
}
