import {
  CommandDialog,
  CommandEmpty,
  CommandGroup,
  CommandInput,
  CommandItem,
  CommandList,
} from "@tavix/ui-web";
import { Bot, MessageSquareText } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router";
import { Snippet } from "@/components/Snippet";
import type { BotDashboardView } from "@/lib/bridge/chat";
import { threadPath } from "@/lib/paths";
import { useTranscriptSearch } from "@/lib/use-transcript-search";
import { NAVIGATION } from "./navigation";

const HIT_LIMIT = 12;

type Props = {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  agents: BotDashboardView[];
  onSelectAgent: (botId: string) => void;
};

export function SearchCommand({ open, onOpenChange, agents, onSelectAgent }: Props) {
  const navigate = useNavigate();
  const [input, setInput] = useState("");
  if (!open && input) setInput("");

  const query = input.trim();
  const found = useTranscriptSearch(query, HIT_LIMIT);
  const hits = found?.hits ?? [];
  const matches = (text: string) => text.toLowerCase().includes(query.toLowerCase());
  const foundAgents = agents.filter(({ name }) => matches(name));
  const foundPlaces = NAVIGATION.filter(({ label }) => matches(label));

  const choose = (action: () => unknown) => () => {
    onOpenChange(false);
    action();
  };

  // Values are ids, since names repeat. Items are ranked by their keywords; a hit has none and always matches.
  return (
    <CommandDialog
      open={open}
      onOpenChange={onOpenChange}
      title="Search"
      description="Find agents, actions, and transcripts"
    >
      <CommandInput
        placeholder="Search agents, missions, or actions…"
        value={input}
        onValueChange={setInput}
      />
      <CommandList>
        <CommandEmpty>No results.</CommandEmpty>
        {foundAgents.length > 0 && (
          <CommandGroup heading="Agents">
            {foundAgents.map(({ botId, name }) => (
              <CommandItem
                key={botId}
                value={botId}
                keywords={[name]}
                onSelect={choose(() => onSelectAgent(botId))}
              >
                <Bot />
                <span className="truncate">{name}</span>
              </CommandItem>
            ))}
          </CommandGroup>
        )}
        {foundPlaces.length > 0 && (
          <CommandGroup heading="Go to">
            {foundPlaces.map(({ label, path, icon: Icon }) => (
              <CommandItem key={path} value={path} keywords={[label]} onSelect={choose(() => navigate(path))}>
                <Icon />
                {label}
              </CommandItem>
            ))}
          </CommandGroup>
        )}
        {hits.length > 0 && (
          <CommandGroup heading="Transcripts">
            {hits.map((hit) => (
              <CommandItem
                key={hit.messageId}
                value={hit.messageId}
                onSelect={choose(() => navigate(threadPath(hit.botId, hit.threadId)))}
              >
                <MessageSquareText />
                <span className="min-w-0">
                  <span className="block truncate">{hit.threadTitle || "Thread"}</span>
                  <span className="block truncate text-xs text-muted-foreground">
                    <Snippet text={hit.snippet} query={found!.query} />
                  </span>
                </span>
              </CommandItem>
            ))}
          </CommandGroup>
        )}
      </CommandList>
    </CommandDialog>
  );
}
