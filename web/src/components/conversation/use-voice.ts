import { useEffect, useRef, useState } from "react";
import { chat, type VoiceStatus } from "@/lib/bridge/chat";
import { errorText, ignoreFailure } from "@/lib/errors";
import { useSubscription } from "@/lib/use-subscription";

export type VoiceState = "idle" | "preparing" | "recording" | "transcribing";
export type VoiceModel = ReturnType<typeof useVoice>;

/** One stretch of time in which voice is available. What an ended one still brings is dropped. */
type Session = { active: boolean; recording: boolean };

const UNSUPPORTED: VoiceStatus = { supported: false, modelInstalled: false, skervPreviewSupported: false };

/** Dictation. The microphone is never left open by a view that is hidden or gone. */
export function useVoice(visible: boolean, onText: (text: string) => void, setError: (text: string) => void) {
  const [status, setStatus] = useState(UNSUPPORTED);
  const [barOpen, setBarOpen] = useState(false);
  const [state, setState] = useState<VoiceState>("idle");
  const [fraction, setFraction] = useState(0);
  const session = useRef<Session | null>(null);
  const busy = useRef(false);
  const available = visible && status.supported && (!status.skervPreviewSupported || barOpen);

  useEffect(() => void chat.voiceStatus().then(setStatus, ignoreFailure), []);
  useSubscription(
    chat.onVoiceProgress,
    (progress) => state === "preparing" && setFraction(progress.fraction),
  );

  useEffect(() => {
    if (!available) return;
    const current = { active: true, recording: false };
    session.current = current;
    return () => {
      current.active = false;
      setState("idle");
      if (current.recording) void whileBusy(() => chat.voiceCancel().catch(ignoreFailure));
    };
  }, [available]);

  async function whileBusy(work: () => Promise<unknown>) {
    busy.current = true;
    await work();
    busy.current = false;
  }

  async function start(current: Session) {
    if (!status.modelInstalled) {
      setState("preparing");
      await chat.voiceEnsure();
      if (!current.active) return;
      setStatus({ ...status, modelInstalled: true });
    }
    await chat.voiceStart();
    if (!current.active) return chat.voiceCancel();
    current.recording = true;
    setFraction(0);
    setState("recording");
  }

  async function stop(current: Session) {
    current.recording = false;
    setState("transcribing");
    const text = (await chat.voiceStop({ language: navigator.language.split("-")[0] })).trim();
    if (!current.active) return;
    if (text) onText(text);
    setState("idle");
  }

  function press() {
    const current = session.current;
    if (!current?.active || busy.current) return;
    setError("");
    void whileBusy(async () => {
      try {
        await (current.recording ? stop(current) : start(current));
      } catch (error) {
        if (!current.active) return;
        setError(errorText(error));
        setState("idle");
      }
    });
  }

  return {
    supported: status.supported,
    hasBar: status.skervPreviewSupported,
    barOpen,
    setBarOpen,
    state,
    fraction,
    press,
  };
}
