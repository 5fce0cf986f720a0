import { Badge } from "@tavix/ui-web";
import { Note, Section } from "@/components/PanelPage";
import { chat, type McpServerView } from "@/lib/bridge/chat";
import type { Run } from "@/lib/use-action";
import type { Live } from "@/lib/use-live";
import { EntryForm } from "./EntryForm";
import { OfflineBadge } from "./OfflineBadge";
import { RowButton } from "./RowButton";
import { SkervIntegration } from "./SkervIntegration";

const COMPOSIO_KEY_PREFIX = "ck_";

export function AppsSection({ servers, run }: { servers: Live<McpServerView[]>; run: Run }) {
  const composio = servers.data?.find(({ id }) => id === "composio");

  return (
    <Section title="Apps">
      <SkervIntegration run={run} />
      {composio ? (
        <div className="flex items-center gap-2">
          <span className="font-medium">Composio</span>
          {composio.connected ? (
            <Badge variant="outline">{composio.tools.length} tools</Badge>
          ) : (
            <OfflineBadge server={composio} />
          )}
          <RowButton
            className="ml-auto px-2"
            onClick={() => run(() => chat.composioDisconnect().then(servers.refresh))}
          >
            Disconnect
          </RowButton>
        </div>
      ) : (
        <>
          <Note>
            Paste your Composio “For You” key. The Composio dashboard shows it under For You, then AI Clients.
          </Note>
          <EntryForm
            secret
            label="Composio For You key"
            placeholder={`${COMPOSIO_KEY_PREFIX}…`}
            action="Connect apps"
            accepts={(key) => key.startsWith(COMPOSIO_KEY_PREFIX)}
            run={run}
            submit={(key) => chat.composioConnect({ key }).then(servers.refresh)}
          />
        </>
      )}
    </Section>
  );
}
