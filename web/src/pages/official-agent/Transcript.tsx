import type { AgentPermission } from "@/lib/official-agents";
import { useFollowEnd } from "@/lib/use-follow-end";
import { Button, cn } from "@tavix/ui-web";
import type { Entry } from "./session";

export function Transcript({ agentName, entries }: { agentName: string; entries: Entry[] }) {
  const followEnd = useFollowEnd<HTMLDivElement>(entries.length);
  return (
    <div
      {...followEnd}
      role="log"
      aria-label={`Conversation with ${agentName}`}
      tabIndex={0}
      className="flex max-h-[50vh] min-h-20 flex-col gap-4 overflow-y-auto rounded-xl border border-border bg-card p-4"
    >
      {entries.map(({ role, text }, index) => (
        <div
          key={index}
          className={cn(role === "You" && "ml-auto max-w-[85%] rounded-xl bg-muted px-3 py-2")}
        >
          <p className="mb-1 text-xs font-medium text-muted-foreground">
            {role === "Agent" ? agentName : role}
          </p>
          <p
            className={cn(
              "leading-relaxed wrap-anywhere whitespace-pre-wrap",
              role === "Tool" && "font-mono text-xs text-muted-foreground",
            )}
          >
            {text}
          </p>
        </div>
      ))}
    </div>
  );
}

type PermissionProps = { request: AgentPermission; onDecide: (optionId: string) => void };

/** The agent waits for the answer, so its question must not stay below the fold. */
function reveal(card: HTMLElement | null) {
  card?.scrollIntoView({ block: "nearest" });
}

export function PermissionCard({ request, onDecide }: PermissionProps) {
  const title = request.title || "Agent permission request";
  return (
    <section
      ref={reveal}
      aria-label={title}
      className="flex flex-col gap-3 rounded-xl border border-warning/60 bg-warning/5 p-4"
    >
      <h2 className="font-medium wrap-anywhere">{title}</h2>
      {request.input !== null && (
        <pre
          tabIndex={0}
          className="max-h-48 overflow-y-auto rounded-lg bg-background p-3 font-mono text-xs wrap-anywhere whitespace-pre-wrap"
        >
          {JSON.stringify(request.input, null, 2)}
        </pre>
      )}
      <div className="flex flex-wrap gap-2">
        {request.options.map(({ optionId, name }) => (
          <Button key={optionId} variant="outline" onClick={() => onDecide(optionId)}>
            {name}
          </Button>
        ))}
      </div>
    </section>
  );
}
