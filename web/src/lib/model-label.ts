import type { ProviderView } from "./bridge/chat";

/** Models of a ChatGPT account are named "chatgpt:<connection id>:<model>". */
export const CHATGPT_PREFIX = "chatgpt:";

export function modelLabel(provider: Pick<ProviderView, "id" | "modelNames">, model: string): string {
  const label = Object.hasOwn(provider.modelNames, model) && provider.modelNames[model];
  if (label) return label;
  const ownPrefix = `${CHATGPT_PREFIX}${provider.id}:`;
  if (model.startsWith(ownPrefix)) return model.slice(ownPrefix.length);
  return model.startsWith(CHATGPT_PREFIX) ? "ChatGPT model" : model;
}
