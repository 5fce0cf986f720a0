import { Button } from "@tavix/ui-web";
import { Check, Copy } from "lucide-react";
import { useEffect, useState } from "react";

const CONFIRMATION_MS = 1500;

type Props = {
  label: string;
  text: () => string;
  /** Identifies the content: the check mark goes when it changes. */
  signature: string;
  className?: string;
  onCopied?: () => void;
};

export function CopyButton({ label, text, signature, className, onCopied }: Props) {
  const [lastCopy, setLastCopy] = useState<{ signature: string } | null>(null);
  const copied = lastCopy?.signature === signature;

  useEffect(() => {
    if (!lastCopy) return;
    const timer = setTimeout(() => setLastCopy(null), CONFIRMATION_MS);
    return () => clearTimeout(timer);
  }, [lastCopy]);

  async function copy() {
    try {
      await navigator.clipboard.writeText(text());
    } catch {
      return; // No clipboard, or it was refused: the missing check mark says so.
    }
    setLastCopy({ signature });
    onCopied?.();
  }

  const name = copied ? "Copied" : label;
  return (
    <Button
      variant="ghost"
      size="icon-xs"
      className={className}
      aria-label={name}
      title={name}
      onClick={copy}
    >
      {copied ? <Check className="text-success" /> : <Copy />}
    </Button>
  );
}
