export const ATTACHMENT_MAX_COUNT = 4;

/** Counted in code points. */
export const ARTIFACT_NAME_MAX_LENGTH = 255;

const IMAGE_MIME_TYPES = ["image/jpeg", "image/png", "image/webp", "image/gif"];

export function isAttachmentImageMimeType(mimeType: string): boolean {
  return IMAGE_MIME_TYPES.includes(mimeType);
}

export { droppedTableHtmlText } from "./table-html";
