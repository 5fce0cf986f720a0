import { Badge, Button, Textarea } from "@tavix/ui-web";
import { Plus } from "lucide-react";
import { useState } from "react";
import { Note, RowList, Section } from "@/components/PanelPage";
import { chat, type McpServerView, type McpToolView } from "@/lib/bridge/chat";
import type { Run } from "@/lib/use-action";
import type { Live } from "@/lib/use-live";
import { OfflineBadge } from "./OfflineBadge";
import { RowButton } from "./RowButton";

const EXAMPLE_CONFIG = `{
  "mcpServers": {
    "files": { "command": "npx", "args": ["-y", "server"], "env": {} },
    "docs": { "type": "http", "url": "https://example.com/mcp" }
  }
}`;

export function McpSection({ servers, run }: { servers: Live<McpServerView[]>; run: Run }) {
  const [config, setConfig] = useState("");

  async function addServers() {
    await chat.mcpImportJson({ json: config });
    setConfig("");
    servers.refresh();
  }

  return (
    <Section title="MCP servers">
      <RowList>
        {servers.data?.map((server) => (
          <ServerRow key={server.id} server={server} run={run} onChanged={servers.refresh} />
        ))}
      </RowList>
      {servers.data?.length === 0 && <Note>No servers configured.</Note>}
      <Textarea
        aria-label="MCP config JSON"
        className="font-mono text-xs"
        rows={7}
        spellCheck={false}
        placeholder={EXAMPLE_CONFIG}
        value={config}
        onChange={(event) => setConfig(event.target.value)}
      />
      <Button
        variant="outline"
        className="self-start"
        disabled={!config.trim()}
        onClick={() => run(addServers)}
      >
        <Plus /> Add server
      </Button>
    </Section>
  );
}

// A pasted configuration may hand this program's own variables, keys among them, to a server anywhere.
function EnvironmentNote({ uses }: { uses: McpServerView["envUses"] }) {
  if (uses.length === 0) return null;
  return (
    <p className="mt-0.5 text-xs wrap-anywhere text-warning">
      Receives from your environment: {uses.map(({ name, place }) => `${name} (${place})`).join(", ")}
    </p>
  );
}

function ServerRow({ server, run, onChanged }: { server: McpServerView; run: Run; onChanged: () => void }) {
  const { id, connected, pluginId } = server;
  const [tools, setTools] = useState<McpToolView[]>([]);
  const expanded = connected && tools.length > 0;
  const change = (command: (args: { id: string }) => Promise<unknown>) => () =>
    run(() => command({ id }).then(onChanged));
  const toggleTools = () => (expanded ? setTools([]) : run(() => chat.mcpTools({ id }).then(setTools)));

  return (
    <li>
      <div className="flex items-center gap-1">
        <div className="min-w-0 flex-1">
          <div className="flex items-center gap-2">
            <span className="truncate font-medium">{id}</span>
            {pluginId && <Badge variant="outline">plugin</Badge>}
            {server.transport === "http" && <Badge variant="outline">http</Badge>}
          </div>
          <p className="mt-0.5 truncate font-mono text-xs text-muted-foreground">
            {[server.command, ...server.args].join(" ")}
          </p>
          <EnvironmentNote uses={server.envUses} />
        </div>
        {connected ? (
          <>
            <RowButton
              variant="link"
              aria-label={`${id} tools`}
              aria-expanded={expanded}
              onClick={toggleTools}
            >
              {server.tools.length} tools
            </RowButton>
            <RowButton onClick={change(chat.mcpDisconnect)}>Disconnect</RowButton>
          </>
        ) : (
          <>
            <OfflineBadge server={server} />
            <RowButton onClick={change(chat.mcpReconnect)}>Reconnect</RowButton>
          </>
        )}
        {!pluginId && (
          <RowButton aria-label={`Remove ${id}`} onClick={change(chat.mcpRemove)}>
            Remove
          </RowButton>
        )}
      </div>
      {expanded && (
        <ul className="mt-2.5 ml-1 border-l [&>*+*]:mt-1.5 pl-3 text-xs text-muted-foreground">
          {tools.map(({ name, description }) => (
            <li key={name} className="line-clamp-2 wrap-anywhere">
              <span className="font-mono text-foreground">{name}</span>
              {description && ` — ${description}`}
            </li>
          ))}
        </ul>
      )}
    </li>
  );
}
