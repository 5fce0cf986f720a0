import { Button } from "@tavix/ui-web";
import { Image } from "lucide-react";
import { use, useSyncExternalStore, type ComponentProps } from "react";
import { LinkContext, MessageContext } from "./context";
import { inlineMarkdownImageSrc, remoteMarkdownImage } from "./urls";

// The remote images that the reader chose to load, for the life of the page.
const allowed = new Set<string>();
const listeners = new Set<() => void>();

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

function allow(href: string) {
  allowed.add(href);
  listeners.forEach((listener) => listener());
}

export function useImageAllowed(href: string | undefined): boolean {
  return useSyncExternalStore(subscribe, () => href !== undefined && allowed.has(href));
}

export function MarkdownImage({ src = "", alt = "", title }: ComponentProps<"img">) {
  const { draft } = use(MessageContext);
  const link = use(LinkContext);
  const inline = inlineMarkdownImageSrc(src);
  const remote = remoteMarkdownImage(src);
  const loaded = useImageAllowed(remote?.href);
  const asText = alt || remote?.host || src;

  if (draft) return asText;
  if (inline) return <img src={inline} alt={alt} title={title} />;
  if (!remote || link === "refused") return asText;
  if (loaded)
    return <img loading="lazy" referrerPolicy="no-referrer" src={remote.href} alt={alt} title={title} />;
  if (link === "link") return asText;
  return (
    <Button
      variant="outline"
      size="sm"
      className="max-w-full align-middle font-normal"
      title={title}
      onClick={() => allow(remote.href)}
    >
      <Image />
      {alt && <span className="truncate">{alt}</span>}
      <span className="truncate text-muted-foreground">{remote.host}</span>
    </Button>
  );
}
