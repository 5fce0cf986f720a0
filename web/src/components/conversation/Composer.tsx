import { ChatMarkdown } from "@tavix/chat-ui";
import { Button, IconButton } from "@tavix/ui-web";
import { ArrowUp, Eye, Pencil } from "lucide-react";
import {
  useImperativeHandle,
  useRef,
  useSyncExternalStore,
  type ClipboardEvent,
  type KeyboardEvent,
  type Ref,
} from "react";
import { flushSync } from "react-dom";
import type { SuggestionRequest } from "@/lib/bridge/draft-suggestions";
import { pastedFiles } from "../composer/attachments";
import { MissionAttachmentList, MissionAttachmentPicker } from "../composer/MissionAttachments";
import { MissionMessageInput } from "../composer/MissionMessageInput";
import { ErrorLine } from "../ErrorLine";
import { NextPromptSuggestions } from "../Suggestions";
import type { ComposerModel } from "./use-composer";
import type { VoiceModel } from "./use-voice";
import { SkervBar, VoiceButton, VoiceDownload } from "./VoiceControls";

export type ComposerHandle = { focus: () => void };

type Props = {
  ref: Ref<ComposerHandle>;
  model: ComposerModel;
  voice: VoiceModel;
  /** Whether the conversation can take a message now. */
  ready: boolean;
  /** Tells that Enter was refused, where the person could not tell from the button alone why nothing was sent. */
  onRefused?: () => void;
  optionsOpen: boolean;
  /** The reply to suggest follow-ups for. */
  followUp?: { replyId: string; request: SuggestionRequest };
  /** A key in the message field that the field leaves alone, for the thread above it. */
  onThreadKey?: (event: KeyboardEvent<HTMLTextAreaElement>) => void;
};

export function Composer({ ref, model, voice, ready, onRefused, optionsOpen, followUp, onThreadKey }: Props) {
  const { text, attachments } = useSyncExternalStore(model.subscribe, model.draft);
  const { preview, activity } = model;
  const field = useRef<HTMLTextAreaElement>(null);
  const previewButton = useRef<HTMLButtonElement>(null);

  const sending = activity === "sending";
  const hasText = text.trim() !== "";
  const hasContent = hasText || attachments.length > 0;
  const dictating = voice.barOpen && voice.state !== "idle";
  const canSend = ready && hasContent && activity === "idle" && !dictating;

  const focusField = () => field.current?.focus({ preventScroll: true });
  useImperativeHandle(ref, () => ({
    focus: () => (preview ? previewButton : field).current?.focus({ preventScroll: true }),
  }));

  function leavePreview() {
    flushSync(() => model.setPreview(false));
    focusField();
  }

  function send() {
    if (!canSend) {
      if (hasContent && activity === "idle") onRefused?.();
      return;
    }
    leavePreview();
    void model.send();
  }

  function paste(event: ClipboardEvent) {
    const files = pastedFiles(event);
    if (files.length > 0) event.preventDefault();
    void model.addFiles(files);
  }

  return (
    <>
      {followUp && (
        <NextPromptSuggestions
          key={followUp.replyId}
          request={followUp.request}
          hidden={preview || hasContent}
          onChoose={(suggestion) => {
            model.edit({ text: suggestion });
            focusField();
          }}
        />
      )}
      <MissionAttachmentList files={attachments} onRemove={sending ? undefined : model.removeAttachment} />
      <ErrorLine error={model.attachmentError} className="px-1 text-xs" />
      {voice.barOpen && <SkervBar voice={voice} sending={sending} />}
      <div className="relative flex items-end rounded-[1.4rem] border border-white/10 bg-background/70 p-1 transition-colors has-[textarea:focus]:border-white/25">
        <MissionAttachmentPicker disabled={activity !== "idle"} onFiles={model.addFiles} />
        <VoiceButton voice={voice} optionsOpen={optionsOpen} />
        <MissionMessageInput
          ref={field}
          value={text}
          hidden={preview}
          readOnly={sending}
          onChange={(next) => model.edit({ text: next })}
          onSend={send}
          onPaste={paste}
          onOtherKey={onThreadKey}
        />
        {preview && (
          <div
            role="region"
            aria-label="Markdown preview"
            tabIndex={0}
            className="max-h-40 min-h-9 min-w-0 flex-1 overflow-y-auto rounded-lg px-2 py-1.5"
          >
            <ChatMarkdown draft text={text} />
          </div>
        )}
        {(hasText || preview) && (
          <IconButton
            ref={previewButton}
            side="top"
            size="icon-lg"
            className="mr-1 rounded-full"
            label={preview ? "Edit message" : "Preview Markdown"}
            onClick={preview ? leavePreview : () => model.setPreview(true)}
          >
            {preview ? <Pencil /> : <Eye />}
          </IconButton>
        )}
        <Button
          size="icon-lg"
          className="rounded-full disabled:bg-accent disabled:text-foreground"
          aria-label="Send"
          disabled={!canSend}
          onClick={send}
        >
          <ArrowUp strokeWidth={2.25} />
        </Button>
      </div>
      <VoiceDownload voice={voice} />
    </>
  );
}
