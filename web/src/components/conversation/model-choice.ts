import type { ProviderView } from "@/lib/bridge/chat";
import { CHATGPT_PREFIX, modelLabel } from "@/lib/model-label";
import { hasPlanAccess, isChatGpt } from "@/lib/providers";

/** The text of the option that inherits the bot's model or the default one. */
export function inheritedOptionLabel(providers: ProviderView[], model: string): string {
  if (!model) return "Default model";
  const provider = providers.find(({ models }) => models.includes(model));
  const unlisted = model.startsWith(CHATGPT_PREFIX) ? "ChatGPT" : model;
  return `Default (${provider ? modelLabel(provider, model) : unlisted})`;
}

/** Why a ChatGPT model cannot be used, or nothing when it can. */
export function chatGptPlanProblem(providers: ProviderView[], model: string): string | undefined {
  const account = providers.find(
    (provider) => isChatGpt(provider) && model.startsWith(`${CHATGPT_PREFIX}${provider.id}:`),
  );
  if (!account) return "ChatGPT connection unavailable";
  if (!hasPlanAccess(account)) return "ChatGPT connection needs authorization";
  return account.models.includes(model) ? undefined : "ChatGPT model unavailable";
}
