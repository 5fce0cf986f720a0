import { ARTIFACT_NAME_MAX_LENGTH, ATTACHMENT_MAX_COUNT, isAttachmentImageMimeType } from "@tavix/contracts";
import type { MissionAttachment } from "@/lib/bridge/chat";

/** A stored message names its attachments; their contents are loaded on demand. */
export type AttachmentSummary = Omit<MissionAttachment, "contentBase64"> & { contentBase64?: string };

const MAX_TOTAL_BYTES = 4 * 1024 * 1024;
const MAX_TEXT_BYTES = 256 * 1024;

const TYPE_BY_EXTENSION = new Map(
  Object.entries({
    jpg: "image/jpeg",
    jpeg: "image/jpeg",
    png: "image/png",
    webp: "image/webp",
    gif: "image/gif",
    mp3: "audio/mpeg",
    wav: "audio/wav",
    txt: "text/plain",
    md: "text/markdown",
    csv: "text/csv",
    html: "text/html",
    json: "application/json",
    pdf: "application/pdf",
    xlsx: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
  }),
);
const ACCEPTED_TYPES = new Set(TYPE_BY_EXTENSION.values());

export const ATTACHMENT_ACCEPT = [
  ...ACCEPTED_TYPES,
  ...[...TYPE_BY_EXTENSION.keys()].map((extension) => `.${extension}`),
].join(",");

export function mediaKind(mimeType: string): "image" | "audio" | "video" | undefined {
  if (isAttachmentImageMimeType(mimeType)) return "image";
  if (mimeType === "audio/mpeg" || mimeType === "audio/wav") return "audio";
  return mimeType === "video/mp4" || mimeType === "video/webm" ? "video" : undefined;
}

function mimeTypeOf({ name, type }: File): string {
  if (ACCEPTED_TYPES.has(type)) return type;
  return TYPE_BY_EXTENSION.get(name.slice(name.lastIndexOf(".") + 1).toLowerCase()) ?? type;
}

function decodedSize(base64: string): number {
  const padding = base64.endsWith("==") ? 2 : base64.endsWith("=") ? 1 : 0;
  return (base64.length / 4) * 3 - padding;
}

function checkLimits(files: File[], current: MissionAttachment[]): void {
  const all = [
    ...current.map(({ mimeType, contentBase64 }) => ({ type: mimeType, size: decodedSize(contentBase64) })),
    ...files.map((file) => ({ type: mimeTypeOf(file), size: file.size })),
  ];
  const texts = all.filter(({ type }) => type.startsWith("text/") || type === "application/json");
  const total = (entries: typeof all) => entries.reduce((sum, { size }) => sum + size, 0);

  if (all.length > ATTACHMENT_MAX_COUNT) throw new Error(`Attach up to ${ATTACHMENT_MAX_COUNT} files.`);
  if (total(all) > MAX_TOTAL_BYTES) throw new Error("Attachments exceed the 4 MiB total limit.");
  if (total(texts) > MAX_TEXT_BYTES) throw new Error("Text attachments exceed the 256 KiB total limit.");
}

function checkFile(file: File): void {
  const { name, size } = file;
  if (!ACCEPTED_TYPES.has(mimeTypeOf(file))) throw new Error(`${name}: unsupported attachment type.`);
  if (!name.trim() || [...name].length > ARTIFACT_NAME_MAX_LENGTH || size === 0) {
    throw new Error(`${name}: invalid attachment name or empty file.`);
  }
}

function readAttachment(file: File): Promise<MissionAttachment> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onerror = reader.onabort = () => reject(new Error(`Could not read ${file.name}.`));
    reader.onload = () => {
      const dataUrl = String(reader.result);
      resolve({
        name: file.name,
        mimeType: mimeTypeOf(file),
        contentBase64: dataUrl.slice(dataUrl.lastIndexOf(",") + 1),
      });
    };
    reader.readAsDataURL(file);
  });
}

/** The new files as attachments, all or nothing. The back end checks them again when the message is sent. */
export async function readMissionAttachments(
  files: File[],
  current: MissionAttachment[],
): Promise<MissionAttachment[]> {
  checkLimits(files, current);
  files.forEach(checkFile);
  return Promise.all(files.map(readAttachment));
}

export function parseMissionAttachments(payload: string): AttachmentSummary[] {
  try {
    const { attachments } = JSON.parse(payload) as { attachments: AttachmentSummary[] };
    return attachments
      .filter(({ name, mimeType }) => typeof name === "string" && typeof mimeType === "string")
      .map(({ name, mimeType }) => ({ name, mimeType }));
  } catch {
    return [];
  }
}

/** Office programs copy text together with a picture of it; the text is what the user means. */
export function pastedFiles({ clipboardData }: { clipboardData: DataTransfer }): File[] {
  return clipboardData.getData("text/plain") ? [] : [...clipboardData.files];
}
