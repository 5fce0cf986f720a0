import { Badge } from "@tavix/ui-web";
import type { McpServerView } from "@/lib/bridge/chat";

export function OfflineBadge({ server }: { server: McpServerView }) {
  return (
    <Badge variant={server.lastError ? "destructive" : "outline"} title={server.lastError ?? undefined}>
      offline
    </Badge>
  );
}
