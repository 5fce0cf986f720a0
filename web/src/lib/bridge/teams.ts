import type { BotSetup } from "./chat";
import { invoke } from "./transport";

/** `botId` is the installed bot, or null while the member is only a template. */
export type TeamMember = { key: string; name: string; setup: BotSetup; botId: string | null };
export type TeamTemplate = { id: string; name: string; summary: string; members: TeamMember[] };

export const teams = {
  catalog: () => invoke<TeamTemplate[]>("team_catalog"),
  install: (id: string) => invoke<TeamTemplate>("team_install", { id }),
  remove: (id: string) => invoke<TeamTemplate>("team_remove", { id }),
};
