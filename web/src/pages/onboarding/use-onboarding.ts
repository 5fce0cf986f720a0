import { useEffect, useState } from "react";
import { chat } from "@/lib/bridge/chat";
import { hasShell } from "@/lib/bridge/transport";
import { openExternal } from "@/lib/desktop-runtime";
import { errorText, ignoreFailure } from "@/lib/errors";
import { officialRuntime } from "@/lib/official-agents";
import { hasPlanAccess, isChatGpt, isSignedIn } from "@/lib/providers";
import { useAction } from "@/lib/use-action";
import { useChatGptSignIn } from "@/lib/use-chatgpt-sign-in";
import { useLive } from "@/lib/use-live";
import type { ApiProvider } from "./api-providers";

export type Onboarding = ReturnType<typeof useOnboarding>;

/** The state and the actions of the onboarding page. One way of connecting is tried at a time. */
export function useOnboarding() {
  const loader = useLive(chat.listProviders);
  const { busy, error, setError, run } = useAction("Couldn't connect.");
  const signIn = useChatGptSignIn(loader.refresh, setError);
  const [keyFormOf, setKeyFormOf] = useState<ApiProvider | null>(null);

  const connections = loader.data ?? [];
  const chatGpt = connections.find(isSignedIn) ?? connections.find(isChatGpt);

  // Preparing takes a while, so it starts before anyone asks for these agents.
  useEffect(() => {
    if (!hasShell()) return;
    for (const agent of ["claude", "antigravity"] as const)
      officialRuntime.prepare({ agent }).catch(ignoreFailure);
  }, []);

  function showKeyForm(provider: ApiProvider | null) {
    setKeyFormOf(provider);
    setError("");
  }

  async function refreshModels(id: string) {
    if ((await chat.refreshProviderModels({ id })).length === 0)
      throw new Error("ChatGPT returned no models.");
    loader.refresh();
  }

  function connectChatGpt() {
    if (chatGpt && hasPlanAccess(chatGpt)) return run(() => refreshModels(chatGpt.id));
    showKeyForm(null);
    return signIn.start(chatGpt?.id, chatGpt?.chatgpt?.signedIn);
  }

  function connectKey({ name, baseUrl }: ApiProvider, key: string) {
    return run(async () => {
      await chat.connectProvider({ name, baseUrl, apiKey: key });
      setKeyFormOf(null);
      loader.refresh();
    });
  }

  return {
    loader,
    connections,
    chatGpt,
    signIn,
    keyFormOf,
    busy,
    working: busy || signIn.pending,
    error: error || loader.error,
    showKeyForm,
    connectChatGpt,
    connectKey,
    openKeyPage: ({ keyPage }: ApiProvider) =>
      openExternal({ url: keyPage }).catch((failure) => setError(errorText(failure))),
  };
}
