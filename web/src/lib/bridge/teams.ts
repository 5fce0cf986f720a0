import { commands } from "./bindings";
import { direct } from "./transport";

export type { TeamMember, TeamTemplate } from "./bindings";

export const teams = {
  catalog: direct(commands.teamCatalog),
  install: direct(commands.teamInstall),
  remove: direct(commands.teamRemove),
};
