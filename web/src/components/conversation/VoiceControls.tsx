import { Button, IconButton, Progress, Spinner } from "@tavix/ui-web";
import { AudioLines, Mic, Square, X } from "lucide-react";
import { useEffect, useRef } from "react";
import type { VoiceModel, VoiceState } from "./use-voice";

const MICROPHONE_LABELS = {
  idle: "Start voice input",
  preparing: "Preparing voice input",
  recording: "Stop voice input",
  transcribing: "Start voice input",
};
const DICTATION_LABELS = {
  idle: "Dictate locally",
  preparing: "Preparing voice input",
  recording: "Stop dictation",
  transcribing: "Transcribing",
};

const isWaiting = (state: VoiceState) => state === "preparing" || state === "transcribing";

function VoiceIcon({ state }: { state: VoiceState }) {
  if (isWaiting(state)) return <Spinner aria-hidden />;
  return state === "recording" ? <Square className="scale-75 animate-pulse fill-current" /> : <Mic />;
}

/** The control left of the message field: it opens the Skerv bar, or records by itself where there is none. */
export function VoiceButton({ voice, optionsOpen }: { voice: VoiceModel; optionsOpen: boolean }) {
  const { state, barOpen } = voice;
  const opener = useRef<HTMLButtonElement>(null);
  const barWasOpen = useRef(false);

  useEffect(() => {
    if (barWasOpen.current && !barOpen) opener.current?.focus({ preventScroll: true });
    barWasOpen.current = barOpen;
  }, [barOpen]);

  const look = { side: "top", size: "icon-lg", className: "rounded-full" } as const;
  if (voice.hasBar) {
    if (barOpen) return null;
    return (
      <IconButton ref={opener} {...look} label="Open Skerv" onClick={() => voice.setBarOpen(true)}>
        <AudioLines />
      </IconButton>
    );
  }
  if (!voice.supported || (!optionsOpen && state === "idle")) return null;
  return (
    <IconButton
      {...look}
      label={MICROPHONE_LABELS[state]}
      variant={state === "recording" ? "destructive" : "ghost"}
      disabled={isWaiting(state)}
      onClick={voice.press}
    >
      <VoiceIcon state={state} />
    </IconButton>
  );
}

export function SkervBar({ voice, sending }: { voice: VoiceModel; sending: boolean }) {
  const { state } = voice;
  return (
    <section
      aria-label="Skerv"
      className="flex items-center gap-2 rounded-xl border bg-card py-1.5 pr-1.5 pl-3"
    >
      <AudioLines className="size-4 text-muted-foreground" />
      <span className="mr-auto font-medium">Skerv</span>
      <Button
        autoFocus
        size="sm"
        variant={state === "recording" ? "destructive" : "outline"}
        disabled={isWaiting(state) || sending}
        onClick={voice.press}
      >
        <VoiceIcon state={state} />
        {DICTATION_LABELS[state]}
      </Button>
      <Button size="icon-sm" variant="ghost" aria-label="Close Skerv" onClick={() => voice.setBarOpen(false)}>
        <X />
      </Button>
    </section>
  );
}

export function VoiceDownload({ voice }: { voice: VoiceModel }) {
  if (voice.state !== "preparing") return null;
  return <Progress aria-label="Downloading voice model" value={Math.round(voice.fraction * 100)} />;
}
