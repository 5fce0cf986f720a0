/** A version 4 UUID. `crypto.randomUUID` exists only in secure contexts; random bytes exist everywhere. */
export function randomUuid(): string {
  if (typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6]! & 0x0f) | 0x40;
  bytes[8] = (bytes[8]! & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
  return hex.replace(/^(.{8})(.{4})(.{4})(.{4})/, "$1-$2-$3-$4-");
}

/** Gives a retry of the same content the same id, so that the back end can recognise it. */
export class RequestIds {
  private pending: { content: string; id: string } | null = null;

  idFor(content: string): string {
    if (this.pending?.content !== content) this.pending = { content, id: randomUuid() };
    return this.pending.id;
  }

  forget(): void {
    this.pending = null;
  }
}
