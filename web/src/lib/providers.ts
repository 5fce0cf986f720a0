import type { ProviderView } from "./bridge/chat";

export const isChatGpt = (provider: ProviderView) => provider.authKind === "chatgpt";

export const isSignedIn = (provider: ProviderView) => provider.chatgpt?.signedIn === true;

export const hasPlanAccess = ({ chatgpt }: ProviderView) =>
  chatgpt?.signedIn === true && chatgpt.planAuthorized;

/** A ChatGPT connection answers only while it is signed in with plan access. */
export const isUsable = (provider: ProviderView) => !isChatGpt(provider) || hasPlanAccess(provider);

export const offersModels = (provider: ProviderView) => isUsable(provider) && provider.models.length > 0;

export const STORED_KEY_PLACEHOLDER = "API key saved — enter to replace";
