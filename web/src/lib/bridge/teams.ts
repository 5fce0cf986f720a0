import type { TeamTemplate } from "./bindings";
import { invoke } from "./transport";

export type { TeamMember, TeamTemplate } from "./bindings";

export const teams = {
  catalog: () => invoke<TeamTemplate[]>("team_catalog"),
  install: (id: string) => invoke<TeamTemplate>("team_install", { id }),
  remove: (id: string) => invoke<TeamTemplate>("team_remove", { id }),
};
