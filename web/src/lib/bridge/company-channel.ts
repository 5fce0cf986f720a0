import { invoke } from "./transport";

/** `sender` is the name to show. */
export type CompanyMessage = { sequence: number; sender: string; body: string; createdAt: string };

export const companyChannel = {
  list: () => invoke<CompanyMessage[]>("company_general_list"),
  send: (requestId: string, body: string) => invoke<number>("company_general_send", { requestId, body }),
};
