import { scrollListForKey } from "@tavix/chat-ui";
import { Button, cn } from "@tavix/ui-web";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { chat, type Bot, type Screenshot } from "@/lib/bridge/chat";
import { useLive } from "@/lib/use-live";
import { AgentSetupDialog } from "../agent-setup/AgentSetupDialog";
import { DesktopPanel } from "../desktop/DesktopPanel";
import { ErrorLine } from "../ErrorLine";
import { Composer } from "./Composer";
import { ConversationHeader, type Presentation } from "./ConversationHeader";
import { EnvironmentRow } from "./EnvironmentRow";
import { MissionOptions, ScreenshotCard } from "./MissionOptions";
import type { OfficeChat } from "./office-chat";
import { Transcript } from "./Transcript";
import { threadTakesKey } from "./thread-keys";
import { TranscriptStore, useTranscript } from "./transcript-store";
import { useBot } from "./use-bot";
import { useComposer } from "./use-composer";
import { useEnvironment } from "./use-environment";
import { usePresentation } from "./use-presentation";
import { useVoice } from "./use-voice";

// The back end's own sentence for the same refusal.
const TURN_RUNNING = "A turn is already running in this mission.";

const CARD =
  "absolute z-10 flex flex-col rounded-2xl border border-white/10 bg-dialog text-sm shadow-floating outline-none";
const DOCKED = "inset-x-2 bottom-2 mx-auto max-w-2xl sm:bottom-4";

function placement(presentation: Presentation, optionsOpen: boolean, hasTranscript: boolean): string {
  if (presentation === "expanded") return "inset-2 top-16";
  if (presentation === "minimized") return DOCKED;
  return cn(DOCKED, optionsOpen ? "h-[min(29rem,75%)]" : hasTranscript && "h-[min(22rem,52%)]");
}

/** `initialThreadId` is read once: the shell makes a new view for another conversation. */
type Props = { botId: string; initialThreadId?: string; office: OfficeChat };

/** The card over the office in which the user talks with one agent in one mission. */
export function MissionConversation({ botId, initialThreadId, office }: Props) {
  const [error, setError] = useState("");
  const [optionsOpen, setOptionsOpen] = useState(false);
  const [model, setModel] = useState("");
  const [screenshot, setScreenshot] = useState<Screenshot>();

  const [transcript] = useState(() => new TranscriptStore(initialThreadId));
  const transcriptList = useRef<HTMLDivElement>(null);
  useEffect(() => transcript.connect(setError), [transcript]);
  const threadId = useTranscript(transcript, (state) => state.threadId);
  const running = useTranscript(transcript, (state) => state.running);
  // Enter refused while a turn runs: the line speaks of that turn, and goes when it ends.
  const [enterRefused, setEnterRefused] = useState(false);
  if (enterRefused && !running) setEnterRefused(false);
  const replyId = useTranscript(transcript, (state) => state.completedReplyId);
  const hasTranscript = useTranscript(
    transcript,
    (state) => state.running || state.streamed !== "" || state.messages.length > 0,
  );

  const { bot, settings, needsSetup, reloadBot } = useBot(botId, office.visible, setError);
  const providers = useLive(chat.listProviders, office.visible).data ?? [];
  const view = usePresentation(office, bot !== undefined);
  const { presentation } = view;
  const place = useEnvironment(botId, transcript, setError);
  const composer = useComposer({
    botId,
    office,
    transcript,
    model,
    prepareThread: place.applyToNewThread,
    setError,
    focus: view.focusComposer,
  });
  const voice = useVoice(office.visible && presentation !== "minimized", addDictation, setError);

  function addDictation(words: string) {
    const typed = composer.draft().text.trimEnd();
    composer.edit({ text: typed ? `${typed} ${words}` : words });
  }

  // The browser scrolls the thread for a key only when the focus is in it: from the composer below it, this does.
  function threadKey(event: KeyboardEvent<HTMLTextAreaElement>) {
    const list = transcriptList.current;
    if (list && threadTakesKey(event.nativeEvent, event.currentTarget))
      scrollListForKey(list, event.nativeEvent);
  }

  const name = bot?.name ?? office.name ?? "Mission";
  const sending = composer.activity === "sending";
  const inheritedModel = bot?.model || settings?.defaultModel || "";
  const followUpRequest = {
    field: "message",
    draft: "",
    context: null,
    botId,
    threadId,
    model: model || inheritedModel || undefined,
  } as const;

  return (
    <section
      ref={view.card}
      aria-label={`Chat with ${name}`}
      tabIndex={-1}
      hidden={!office.visible}
      className={cn(CARD, placement(presentation, optionsOpen, hasTranscript))}
      onKeyDown={view.handleEscape}
    >
      <ConversationHeader
        botId={botId}
        name={name}
        working={office.working || running}
        hasDesktop={place.desktopUrl !== undefined}
        optionsOpen={optionsOpen}
        presentation={presentation}
        office={office}
        onToggleOptions={() => setOptionsOpen(!optionsOpen)}
        onPresent={view.present}
      />
      <div
        hidden={presentation === "minimized"}
        className={cn(
          "flex min-h-0 flex-1 flex-col lg:flex-row",
          (hasTranscript || optionsOpen) && "border-t border-white/6",
        )}
      >
        {/* On a large screen the chat stands in a row, beside the desktop when it shows. It takes the row's
            height rather than being stretched to it: the browser lays a stretched item out at its content's
            height first, and the transcript, which fills what the composer leaves, would then be laid out and
            painted anew with each key typed in the composer. */}
        <div className="flex min-h-0 min-w-0 flex-1 flex-col lg:h-full">
          {optionsOpen && (
            <MissionOptions
              threadId={threadId}
              providers={providers}
              model={model}
              inheritedModel={inheritedModel}
              busy={running || sending}
              hasError={error !== ""}
              onModel={setModel}
              onScreenshot={setScreenshot}
              onError={setError}
            />
          )}
          {screenshot && (
            <ScreenshotCard screenshot={screenshot} onDismiss={() => setScreenshot(undefined)} />
          )}
          {hasTranscript && (
            <Transcript ref={transcriptList} store={transcript} composer={composer} onError={setError} />
          )}
          <div className="mx-auto mt-auto flex w-full max-w-3xl shrink-0 flex-col gap-2 px-3 pt-1 pb-3">
            <ErrorLine
              error={error || (enterRefused ? TURN_RUNNING : "")}
              className="max-h-20 overflow-y-auto rounded-lg bg-destructive-fill/10 px-3 py-2 text-[0.8125rem]"
            />
            {optionsOpen && !needsSetup && (
              <EnvironmentRow
                model={place}
                bot={bot}
                hasE2bKey={settings?.hasE2bKey ?? false}
                sending={sending}
                onError={setError}
              />
            )}
            {bot && needsSetup ? (
              <SetUpAgent bot={bot} onSaved={reloadBot} />
            ) : (
              <Composer
                ref={view.composer}
                model={composer}
                voice={voice}
                ready={bot !== undefined && !place.preparingVm && !running}
                onRefused={running ? () => setEnterRefused(true) : undefined}
                optionsOpen={optionsOpen}
                onThreadKey={threadKey}
                followUp={
                  bot && replyId && !sending && !running ? { replyId, request: followUpRequest } : undefined
                }
              />
            )}
          </div>
        </div>
        {place.desktopUrl && presentation === "expanded" && office.visible && (
          <DesktopPanel
            url={place.desktopUrl}
            agentWorking={running}
            layout="m-3 flex min-h-0 min-w-0 flex-1 max-lg:mt-0 lg:ml-0 lg:flex-[1.4]"
            onClose={place.forgetDesktop}
          />
        )}
      </div>
    </section>
  );
}

function SetUpAgent({ bot, onSaved }: { bot: Bot; onSaved: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button size="lg" onClick={() => setOpen(true)}>
        Set up agent
      </Button>
      <AgentSetupDialog open={open} onOpenChange={setOpen} bot={bot} onSaved={onSaved} />
    </>
  );
}
