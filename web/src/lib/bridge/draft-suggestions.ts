import { commands } from "./bindings";
import type * as Records from "./bindings";

type Context = "botId" | "threadId" | "model";

/** The conversation's keys may be left out; the back end reads a missing one as null. */
export type SuggestionRequest = Omit<Records.SuggestionRequest, Context> &
  Partial<Pick<Records.SuggestionRequest, Context>>;

const suggest = commands.draftSuggestions;

export const draftSuggestions = (request: SuggestionRequest) =>
  suggest({ request: { botId: null, threadId: null, model: null, ...request } });
