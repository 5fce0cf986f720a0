import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@tavix/ui-web";
import { Globe } from "lucide-react";
import { use, useState, type ComponentProps, type MouseEvent, type ReactNode } from "react";
import type { ExtraProps } from "react-markdown";
import { LinkContext, MessageContext } from "./context";
import { useImageAllowed } from "./MarkdownImage";
import { findAll, isPlainText, textOf, type MarkdownElement } from "./tree";
import {
  linkLabel,
  markdownLinkRequiresConfirmation,
  remoteMarkdownImage,
  splitAtHost,
  webUrl,
} from "./urls";

const SECONDARY_BUTTON = 2;

/** The remote image that is a link's only content. */
function loneRemoteImage(link?: MarkdownElement) {
  const [only, ...others] =
    link?.children.filter((child) => child.type !== "text" || child.value.trim()) ?? [];
  if (others.length > 0 || only?.type !== "element" || only.tagName !== "img") return undefined;
  return remoteMarkdownImage(String(only.properties.src ?? ""));
}

export function MarkdownLink({ node, href, title, children }: ComponentProps<"a"> & ExtraProps) {
  const { draft } = use(MessageContext);
  const image = loneRemoteImage(node);
  const imageLoaded = useImageAllowed(image?.href);

  if (draft || !href || !node) return <LinkContext value="refused">{children}</LinkContext>;

  const site = webUrl(href);
  if (image && !imageLoaded) {
    return (
      <span className="inline-flex max-w-full flex-col items-start gap-1">
        {children}
        <GuardedLink href={href} title={title}>
          {site?.host ?? href}
        </GuardedLink>
      </span>
    );
  }
  if (!site || findAll(node, "img").length > 0) {
    return (
      <GuardedLink href={href} title={title}>
        {children}
      </GuardedLink>
    );
  }
  return (
    <GuardedLink href={href} title={title}>
      {/* The tile stands in padding, so that a line never breaks between it and the label. */}
      <span className="relative ps-5.5">
        <Globe className="absolute start-0 top-1/2 size-4.5 -translate-y-1/2 rounded bg-link/12 p-0.5" />
      </span>
      <bdi>{isPlainText(node) ? linkLabel(textOf(node), href) : children}</bdi>
    </GuardedLink>
  );
}

/** A link that asks before it leaves for another site. */
function GuardedLink({ href, title, children }: { href: string; title?: string; children: ReactNode }) {
  // Undefined until the first question, so that a long transcript holds no idle dialogs.
  const [asking, setAsking] = useState<boolean>();

  function hold(event: MouseEvent) {
    const origin = location.origin === "null" ? undefined : location.origin;
    if (event.button >= SECONDARY_BUTTON || !markdownLinkRequiresConfirmation(href, origin)) return;
    event.preventDefault();
    setAsking(true);
  }

  return (
    <>
      <a href={href} title={title} target="_blank" rel="noopener noreferrer" onClick={hold} onAuxClick={hold}>
        <LinkContext value="link">{children}</LinkContext>
      </a>
      {asking !== undefined && <LinkPrompt href={href} open={asking} onClose={() => setAsking(false)} />}
    </>
  );
}

function LinkPrompt({ href, open, onClose }: { href: string; open: boolean; onClose: () => void }) {
  const [before, host, rest] = splitAtHost(href);

  function follow() {
    window.open(href, "_blank", "noopener,noreferrer");
    onClose();
  }

  return (
    <AlertDialog open={open} onOpenChange={onClose}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>Open external link?</AlertDialogTitle>
          <AlertDialogDescription dir="ltr" className="break-all">
            {before}
            <strong className="font-semibold text-foreground">{host}</strong>
            {rest}
          </AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Cancel</AlertDialogCancel>
          <AlertDialogAction onClick={follow}>Open</AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
