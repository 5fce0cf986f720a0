const SCHEME = /^([a-z][a-z\d+.-]*):/i;
const SAFE_SCHEMES = ["http", "https", "mailto", "tel"];
const NO_ORIGIN_BASE = "https://markdown.invalid";
const INLINE_IMAGE = /^data:image\/(?:png|gif|jpe?g|webp);base64,[a-z\d+/=]+$/i;

const MAX_INLINE_IMAGE_URL_LENGTH = 1_048_576;
const SHORT_LINK_LABEL_MAX = 40;
const SHORT_LINK_PATH_MIN = 12;

export function sanitizeMarkdownUrl(address: string, allowRelative = false): string | undefined {
  const url = address.trim();
  const scheme = SCHEME.exec(url)?.[1];
  const safe = scheme
    ? SAFE_SCHEMES.includes(scheme.toLowerCase())
    : allowRelative && /^(?:\.{0,2}\/|#)/.test(url);
  return safe ? url : undefined;
}

/** The address parsed, if it is an http or https one. */
export function webUrl(address: string, base?: string): URL | undefined {
  try {
    const url = new URL(address, base);
    return url.protocol === "http:" || url.protocol === "https:" ? url : undefined;
  } catch {
    return undefined;
  }
}

export function markdownLinkRequiresConfirmation(address: string, pageOrigin?: string): boolean {
  const base = pageOrigin ?? NO_ORIGIN_BASE;
  const url = address ? webUrl(address, base) : undefined;
  if (!url) return false;
  const explicit = SCHEME.test(address) || address.startsWith("//");
  return url.origin !== base || (explicit && !pageOrigin);
}

/** The normalised address as [what stands before the host, the host, the rest]. */
export function splitAtHost(address: string): [string, string, string] {
  const url = webUrl(address);
  if (!url) return [address, "", ""];
  const end = url.href.indexOf("/", url.protocol.length + 2);
  return [url.href.slice(0, end - url.host.length), url.host, url.href.slice(end)];
}

function decoded(text: string): string {
  try {
    return decodeURI(text);
  } catch {
    return text;
  }
}

const comparable = (text: string) =>
  text
    .trim()
    .replace(/^https?:\/\//i, "")
    .replace(/\/$/, "")
    .toLowerCase();

/** A label that only repeats its address is shortened to host and path; an author's own words stay. */
export function linkLabel(label: string, address: string): string {
  const url = webUrl(address);
  if (!url || ![address, decoded(address)].map(comparable).includes(comparable(label))) return label;
  const host = url.host.replace(/^www\./i, "");
  const path = [...decoded(url.pathname.replace(/\/+$/, "")).replace(/[\p{Cc}\p{Cf}]/gu, "")];
  const room = Math.max(SHORT_LINK_LABEL_MAX - host.length, SHORT_LINK_PATH_MIN);
  return host + (path.length > room ? [...path.slice(0, room - 1), "…"] : path).join("");
}

export function inlineMarkdownImageSrc(source: string): string | undefined {
  const src = source.trim();
  return src.length <= MAX_INLINE_IMAGE_URL_LENGTH && INLINE_IMAGE.test(src) ? src : undefined;
}

export function remoteMarkdownImage(source: string): { href: string; host: string } | undefined {
  const url = webUrl(sanitizeMarkdownUrl(source) ?? "");
  return url && { href: url.href, host: url.host };
}
