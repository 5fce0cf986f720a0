import { commands } from "./bindings";

export type { TeamMember, TeamTemplate } from "./bindings";

export const teams = {
  catalog: commands.teamCatalog,
  install: commands.teamInstall,
  remove: commands.teamRemove,
};
