import { commands } from "./bindings";
import { direct } from "./transport";

export type { CompanyMessage } from "./bindings";

export const companyChannel = {
  list: direct(commands.companyGeneralList),
  send: direct(commands.companyGeneralSend),
};
