import { Button, Input } from "@tavix/ui-web";
import { ExternalLink } from "lucide-react";
import { useState } from "react";
import { Shimmer } from "@/components/Shimmer";
import { onSubmit } from "@/lib/forms";

type Props = { name: string; busy: boolean; onConnect: (key: string) => void; onGetKey: () => void };

export function KeyForm({ name, busy, onConnect, onGetKey }: Props) {
  const [key, setKey] = useState("");
  return (
    <form className="flex flex-col items-start gap-1.5" onSubmit={onSubmit(() => onConnect(key.trim()))}>
      <div className="flex w-full gap-2">
        <Input
          autoFocus
          type="password"
          aria-label={`${name} API key`}
          placeholder="API key"
          autoComplete="off"
          disabled={busy}
          value={key}
          onChange={(event) => setKey(event.target.value)}
        />
        <Button
          type="submit"
          size="lg"
          variant={busy ? "secondary" : "default"}
          disabled={busy || !key.trim()}
        >
          {busy ? <Shimmer label="Connecting…" /> : "Connect"}
        </Button>
      </div>
      <Button variant="ghost" size="sm" onClick={onGetKey}>
        Get API key <ExternalLink />
      </Button>
    </form>
  );
}
