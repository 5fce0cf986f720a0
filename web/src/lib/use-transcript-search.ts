import { useEffect, useState } from "react";
import { chat, type SearchHit } from "./bridge/chat";
import { ignoreFailure } from "./errors";

const TYPING_PAUSE_MS = 200;

/** Hits with the query that found them, which the text typed since may no longer be. */
export type TranscriptHits = { query: string; hits: SearchHit[] };

/** The transcripts that match `text`, sought once typing has paused. Null while it is blank or not answered yet. */
export function useTranscriptSearch(text: string, limit: number): TranscriptHits | null {
  const query = text.trim();
  const [hits, setHits] = useState<TranscriptHits | null>(null);
  if (!query && hits) setHits(null);

  useEffect(() => {
    if (!query) return;
    let active = true;
    const search = () =>
      chat.search({ query, limit }).then((found) => active && setHits({ query, hits: found }), ignoreFailure);
    const timer = setTimeout(search, TYPING_PAUSE_MS);
    return () => {
      active = false;
      clearTimeout(timer);
    };
  }, [query, limit]);

  return hits;
}
