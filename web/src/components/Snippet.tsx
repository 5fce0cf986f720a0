import { snippetParts } from "@/lib/snippet";

/** A search hit's excerpt, with the words that matched drawn brighter than the rest. */
export function Snippet({ text, query }: { text: string; query: string }) {
  return snippetParts(text, query).map(({ text, matched }, index) =>
    matched ? (
      <mark key={index} className="bg-transparent font-medium text-foreground">
        {text}
      </mark>
    ) : (
      text
    ),
  );
}
