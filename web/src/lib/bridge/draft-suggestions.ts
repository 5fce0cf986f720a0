import { commands, type SuggestionRequest as Request } from "./bindings";

type Context = "botId" | "threadId" | "model";

/** The conversation's keys may be left out; the back end reads a missing one as null. */
export type SuggestionRequest = Omit<Request, Context> & Partial<Pick<Request, Context>>;

const suggest = commands.draftSuggestions;

export const draftSuggestions = (request: SuggestionRequest) =>
  suggest({ request: { botId: null, threadId: null, model: null, ...request } });
