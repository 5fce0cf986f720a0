import { useEffect, useState } from "react";
import { chat, type VmRuntimeStatus } from "@/lib/bridge/chat";
import { errorText, ignoreFailure } from "@/lib/errors";
import { useSubscription } from "@/lib/use-subscription";
import type { TranscriptStore } from "./transcript-store";

export type EnvironmentModel = ReturnType<typeof useEnvironment>;

/** Where the mission runs ("" inherits the bot's setting), and the address of its desktop once it has one. */
export function useEnvironment(botId: string, transcript: TranscriptStore, setError: (text: string) => void) {
  const [storedThreadId] = useState(transcript.state.threadId);
  const [environment, setEnvironment] = useState("");
  const [vm, setVm] = useState<VmRuntimeStatus>({ supported: false, runtimeInstalled: false });
  const [preparingVm, setPreparingVm] = useState(false);
  const [desktopUrl, setDesktopUrl] = useState<string>();

  function findDesktop() {
    const { threadId } = transcript.state;
    if (threadId)
      chat.threadLiveView({ threadId }).then((view) => view && setDesktopUrl(view.url), ignoreFailure);
  }

  useEffect(() => {
    chat.vmStatus().then(setVm, ignoreFailure);
    if (!storedThreadId) return;
    findDesktop();
    chat
      .listThreads({ botId })
      .then(
        (threads) => setEnvironment(threads.find(({ id }) => id === storedThreadId)?.environment ?? ""),
        ignoreFailure,
      );
    // eslint-disable-next-line react-hooks/exhaustive-deps -- findDesktop reads the thread when it is called
  }, [botId, storedThreadId]);

  useSubscription(chat.onDesktop, ({ threadId, url }) => {
    if (threadId === transcript.state.threadId && url) setDesktopUrl(url);
  });

  async function installVmRuntime() {
    setPreparingVm(true);
    await chat.vmRuntimeEnsure().finally(() => setPreparingVm(false));
    setVm({ supported: true, runtimeInstalled: true });
  }

  async function choose(place: string) {
    if (place === environment) return;
    setError("");
    try {
      if (place === "vm" && !vm.runtimeInstalled) await installVmRuntime();
      const { threadId } = transcript.state;
      setEnvironment(
        threadId ? (await chat.setThreadEnvironment({ threadId, environment: place })).environment : place,
      );
    } catch (error) {
      setError(errorText(error));
    }
  }

  /** A place that was chosen before the mission had a thread. */
  async function applyToNewThread(threadId: string) {
    if (!storedThreadId && environment) await chat.setThreadEnvironment({ threadId, environment });
  }

  return {
    environment,
    vmSupported: vm.supported,
    preparingVm,
    desktopUrl,
    choose,
    applyToNewThread,
    findDesktop,
    forgetDesktop: () => setDesktopUrl(undefined),
  };
}
