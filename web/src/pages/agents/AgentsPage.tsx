import { Navigate, useSearchParams } from "react-router";
import { announcementPath, newAnnouncementPath } from "@/lib/paths";
import { AgentRoster } from "./AgentRoster";

export function AgentsPage() {
  const announcement = useSearchParams()[0].get("announcement");
  if (!announcement) return <AgentRoster />;
  return (
    <Navigate replace to={announcement === "new" ? newAnnouncementPath : announcementPath(announcement)} />
  );
}
