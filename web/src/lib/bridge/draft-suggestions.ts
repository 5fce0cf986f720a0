import { invoke } from "./transport";

export type SuggestionRequest = {
  field: "name" | "role" | "duties" | "boundaries" | "message" | "brief" | "team";
  draft: string;
  context: unknown;
  botId?: string;
  threadId?: string;
  model?: string;
};

export const draftSuggestions = (request: SuggestionRequest) =>
  invoke<string[]>("draft_suggestions", { request });
