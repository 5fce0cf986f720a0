import type { GrantView } from "./bridge/chat";

export const accessLabel = ({ access }: GrantView) => (access === "rw" ? "Read & write" : "Read-only");

export const withoutPath = (grants: GrantView[], path: string) =>
  grants.filter((grant) => grant.path !== path);
