import { Button } from "@tavix/ui-web";
import { ArrowRight, Sparkles, Sun } from "lucide-react";
import { officialAgents } from "@/lib/official-agents";
import { PageLink } from "./PageLink";

export function OfficialAgentLinks({ disabled = false }: { disabled?: boolean }) {
  return (
    <div className="grid gap-2 sm:grid-cols-2">
      {Object.entries(officialAgents).map(([key, { name }]) => (
        <Button
          key={key}
          variant="outline"
          className="h-11 justify-start gap-2.5 rounded-xl px-4"
          render={<PageLink to={`/agents/official/${key}`} disabled={disabled} />}
        >
          {key === "claude" ? <Sun /> : <Sparkles />}
          {key === "antigravity" ? `${name} (Gemini)` : name}
          <ArrowRight className="ml-auto text-muted-foreground" />
        </Button>
      ))}
    </div>
  );
}
