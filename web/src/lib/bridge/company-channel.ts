import type { CompanyMessage } from "./bindings";
import { invoke } from "./transport";

export type { CompanyMessage } from "./bindings";

export const companyChannel = {
  list: () => invoke<CompanyMessage[]>("company_general_list"),
  send: (requestId: string, body: string) => invoke<number>("company_general_send", { requestId, body }),
};
