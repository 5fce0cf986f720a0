import { Input } from "@tavix/ui-web";
import { Search } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router";
import { ListButton } from "@/components/ListButton";
import { Caption, ListCard } from "@/components/PanelPage";
import { RelativeTime } from "@/components/RelativeTime";
import { Snippet } from "@/components/Snippet";
import { threadPath } from "@/lib/paths";
import { useTranscriptSearch } from "@/lib/use-transcript-search";

const HIT_LIMIT = 30;

export function TranscriptSearch() {
  const navigate = useNavigate();
  const [text, setText] = useState("");
  const found = useTranscriptSearch(text, HIT_LIMIT);
  const hits = found?.hits;

  return (
    <div role="search" className="flex flex-col gap-2">
      <div className="relative">
        <Search className="pointer-events-none absolute top-1/2 left-4 size-4 -translate-y-1/2 text-faint-foreground" />
        <Input
          aria-label="Search transcripts"
          placeholder="Search transcripts…"
          className="h-11 rounded-xl bg-card pl-10.5"
          value={text}
          onChange={(event) => setText(event.target.value)}
        />
      </div>
      <ListCard className="max-h-96 overflow-y-auto">
        {hits?.length === 0 && <li className="px-3 py-2.5 text-muted-foreground">No matches.</li>}
        {hits?.map(({ messageId, botId, threadId, threadTitle, snippet, createdAt }) => (
          <li key={messageId}>
            <ListButton className="flex-wrap gap-y-0.5" onClick={() => navigate(threadPath(botId, threadId))}>
              <Caption title={threadTitle || "Thread"} />
              <RelativeTime stamp={createdAt} />
              <span className="line-clamp-2 basis-full text-xs wrap-anywhere text-muted-foreground">
                <Snippet text={snippet} query={found!.query} />
              </span>
            </ListButton>
          </li>
        ))}
      </ListCard>
    </div>
  );
}
