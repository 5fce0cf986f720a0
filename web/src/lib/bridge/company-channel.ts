import { commands } from "./bindings";

export type { CompanyMessage } from "./bindings";

export const companyChannel = {
  list: commands.companyGeneralList,
  send: commands.companyGeneralSend,
};
