import type { ModelProviderView } from "./bridge/chat";

export const isChatGpt = (provider: ModelProviderView) => provider.authKind === "chatgpt";

export const isSignedIn = (provider: ModelProviderView) => provider.chatgpt?.signedIn === true;

export const hasPlanAccess = ({ chatgpt }: ModelProviderView) =>
  chatgpt?.signedIn === true && chatgpt.planAuthorized;

/** A ChatGPT connection answers only while it is signed in with plan access. */
export const isUsable = (provider: ModelProviderView) => !isChatGpt(provider) || hasPlanAccess(provider);

export const offersModels = (provider: ModelProviderView) => isUsable(provider) && provider.models.length > 0;

export const STORED_KEY_PLACEHOLDER = "API key saved — enter to replace";
