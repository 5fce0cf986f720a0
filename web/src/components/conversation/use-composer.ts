import { useEffect, useRef, useState } from "react";
import { chat, type Message } from "@/lib/bridge/chat";
import { errorText } from "@/lib/errors";
import { draftKey, EMPTY_DRAFT, type MissionDraft } from "@/lib/mission-drafts";
import { readMissionAttachments } from "../composer/attachments";
import type { OfficeChat } from "./office-chat";
import type { TranscriptStore } from "./transcript-store";

type Activity = "idle" | "sending" | "reading";

type Options = {
  botId: string;
  office: OfficeChat;
  transcript: TranscriptStore;
  /** The model chosen for this mission, or "" to inherit. */
  model: string;
  /** Runs before each send, once the thread exists. */
  prepareThread: (threadId: string) => Promise<unknown>;
  setError: (text: string) => void;
  focus: () => void;
};

export type ComposerModel = ReturnType<typeof useComposer>;

/**
 * Editing and sending the draft. The draft itself is not state here: the few components that show it subscribe to
 * it, so that a keystroke draws nothing else.
 */
export function useComposer({ botId, office, transcript, model, prepareThread, setError, focus }: Options) {
  const { drafts } = office;
  const [activity, showActivity] = useState<Activity>("idle");
  const [attachmentError, setAttachmentError] = useState("");
  const [preview, setPreview] = useState(false);
  // A second Enter can come before the next render, so the guards read this and not the state.
  const now = useRef({ activity, mounted: true }).current;

  useEffect(() => {
    now.mounted = true;
    return () => void (now.mounted = false);
  }, [now]);

  const key = () => draftKey(botId, transcript.state.threadId);
  const draft = () => drafts.get(key());

  function setActivity(next: Activity) {
    now.activity = next;
    showActivity(next);
  }

  function edit(change: Partial<MissionDraft>) {
    if (now.mounted && now.activity !== "sending") drafts.set(key(), { ...draft(), ...change });
  }

  async function whileReading(read: () => Promise<void>) {
    if (now.activity !== "idle") return;
    setActivity("reading");
    setAttachmentError("");
    await read().catch((error) => setAttachmentError(errorText(error)));
    setActivity("idle");
  }

  async function addFiles(files: File[]) {
    if (files.length === 0) return;
    await whileReading(async () => {
      const added = await readMissionAttachments(files, draft().attachments);
      edit({ attachments: [...draft().attachments, ...added] });
    });
  }

  function removeAttachment(index: number) {
    edit({ attachments: draft().attachments.toSpliced(index, 1) });
    setAttachmentError("");
  }

  function restore({ threadId, id, content }: Message) {
    return whileReading(async () => {
      const attachments = await chat.messageAttachments({ threadId, messageId: id });
      if (draft() !== EMPTY_DRAFT) return;
      edit({ text: content, attachments });
      focus();
    });
  }

  /** The draft moves to the new thread's key, where it stays if the send is then refused. */
  async function createThread(submitted: MissionDraft): Promise<string> {
    const oldKey = key();
    const { id } = await chat.createThread({ botId });
    transcript.adoptThread(id);
    drafts.set(key(), submitted);
    if (drafts.get(oldKey) === submitted) drafts.set(oldKey, EMPTY_DRAFT);
    office.onCreated(id);
    return id;
  }

  async function send() {
    const submitted = draft();
    const content = submitted.text.trim();
    const attachments = submitted.attachments.length > 0 ? submitted.attachments : undefined;
    if ((!content && !attachments) || now.activity !== "idle" || transcript.state.running) return;

    setActivity("sending");
    setAttachmentError("");
    setPreview(false);
    setError("");
    transcript.beginTurn();
    try {
      const threadId = transcript.state.threadId ?? (await createThread(submitted));
      await prepareThread(threadId);
      await transcript.submit(threadId, async () => {
        await chat.send({ threadId, content, model, attachments });
        if (draft() === submitted) drafts.set(key(), EMPTY_DRAFT);
        // The next message may be typed at once; loading the stored row must not swallow its first keys.
        setActivity("idle");
        office.onSendAccepted();
      });
    } catch (error) {
      transcript.abandonTurn();
      setError(errorText(error));
      setActivity("idle");
    }
  }

  return {
    draft,
    subscribe: drafts.subscribe,
    activity,
    attachmentError,
    preview,
    setPreview,
    edit,
    addFiles,
    removeAttachment,
    restore,
    send,
  };
}
