import { useEffect, useState } from "react";
import { chat, type SearchHit } from "./bridge/chat";
import { ignoreFailure } from "./errors";

const TYPING_PAUSE_MS = 200;

/** The transcripts that match `text`, sought once typing has paused. Null while it is blank or not answered yet. */
export function useTranscriptSearch(text: string, limit: number): SearchHit[] | null {
  const query = text.trim();
  const [hits, setHits] = useState<SearchHit[] | null>(null);
  if (!query && hits) setHits(null);

  useEffect(() => {
    if (!query) return;
    let active = true;
    const search = () => chat.search(query, limit).then((found) => active && setHits(found), ignoreFailure);
    const timer = setTimeout(search, TYPING_PAUSE_MS);
    return () => {
      active = false;
      clearTimeout(timer);
    };
  }, [query, limit]);

  return hits;
}
