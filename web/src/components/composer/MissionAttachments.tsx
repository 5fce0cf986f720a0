import { Button, IconButton } from "@tavix/ui-web";
import { FileText, Paperclip, X } from "lucide-react";
import { memo, useRef, useState } from "react";
import { chat, type MissionAttachment } from "@/lib/bridge/chat";
import { useAction } from "@/lib/use-action";
import { ErrorLine } from "../ErrorLine";
import { ATTACHMENT_ACCEPT, mediaKind, type AttachmentSummary } from "./attachments";

export function MissionAttachmentPicker({
  disabled,
  onFiles,
}: {
  disabled: boolean;
  onFiles: (files: File[]) => void;
}) {
  const chooser = useRef<HTMLInputElement>(null);
  return (
    <>
      <input
        ref={chooser}
        hidden
        multiple
        type="file"
        aria-label="Choose attachments"
        accept={ATTACHMENT_ACCEPT}
        onChange={({ target }) => {
          onFiles([...(target.files ?? [])]);
          target.value = ""; // So that the same file can be chosen again.
        }}
      />
      <IconButton
        label="Add attachments"
        tooltip="Add attachments (up to 4 files, 4 MiB total)"
        side="top"
        size="icon-lg"
        className="rounded-full"
        disabled={disabled}
        onClick={() => chooser.current?.click()}
      >
        <Paperclip />
      </IconButton>
    </>
  );
}

type ListProps = { files: AttachmentSummary[]; onRemove?: (index: number) => void };

export function MissionAttachmentList({ files, onRemove }: ListProps) {
  if (files.length === 0) return null;
  return (
    <ul aria-label="Attachments" className="flex flex-wrap items-start gap-1.5">
      {files.map((file, index) => (
        <li
          key={`${index}:${file.name}`}
          className="flex max-w-full items-center gap-2 rounded-lg border border-white/8 bg-white/4 p-1 text-xs"
        >
          <AttachmentContent file={file} />
          {onRemove && (
            <Button
              variant="ghost"
              size="icon-xs"
              className="-ml-1.5"
              aria-label={`Remove ${file.name}`}
              onClick={() => onRemove(index)}
            >
              <X />
            </Button>
          )}
        </li>
      ))}
    </ul>
  );
}

const AttachmentContent = memo(function AttachmentContent({ file }: { file: AttachmentSummary }) {
  const { name, mimeType, contentBase64 } = file;
  const kind = contentBase64 ? mediaKind(mimeType) : undefined;
  const src = `data:${mimeType};base64,${contentBase64}`;
  return (
    <div className="flex min-w-0 flex-wrap items-center gap-2">
      {kind === "image" ? (
        <img src={src} alt="" className="size-8 shrink-0 rounded-md object-cover" />
      ) : (
        <FileText className="size-8 shrink-0 rounded-md bg-white/6 p-2 text-muted-foreground" />
      )}
      <span title={name} className="max-w-40 truncate pr-1.5">
        {name}
      </span>
      {kind === "audio" && (
        <audio controls preload="none" src={src} aria-label={name} className="h-8 w-56 max-w-full" />
      )}
      {kind === "video" && (
        <video
          controls
          preload="metadata"
          src={src}
          aria-label={name}
          className="max-h-48 w-full rounded-md"
        />
      )}
    </div>
  );
});

type SavedProps = { files: AttachmentSummary[]; threadId: string; messageId: string };

export function SavedMissionAttachments({ files, threadId, messageId }: SavedProps) {
  const [loaded, setLoaded] = useState<MissionAttachment[] | null>(null);
  const { busy, error, run } = useAction();
  const toggle = () =>
    loaded ? setLoaded(null) : run(() => chat.messageAttachments({ threadId, messageId }).then(setLoaded));

  return (
    <div className="flex flex-col items-start gap-1.5">
      <MissionAttachmentList files={loaded ?? files} />
      {files.some(({ mimeType }) => mediaKind(mimeType)) && (
        <Button variant="text" size="xs" disabled={busy} onClick={toggle}>
          {loaded ? "Hide attachments" : "Preview attachments"}
        </Button>
      )}
      <ErrorLine error={error} className="text-xs" />
    </div>
  );
}
