import { commands, type SuggestionRequest as Request } from "./bindings";
import { direct } from "./transport";

type Context = "botId" | "threadId" | "model";

/** The conversation's keys may be left out; the back end reads a missing one as null. */
export type SuggestionRequest = Omit<Request, Context> & Partial<Pick<Request, Context>>;

const suggest = direct(commands.draftSuggestions);

export const draftSuggestions = (request: SuggestionRequest) =>
  suggest({ botId: null, threadId: null, model: null, ...request });
