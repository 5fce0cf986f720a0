import { Blocks, Bot, Brain, Building2, CalendarClock, ListChecks, Settings, Users } from "lucide-react";

const AGENTS = { label: "Agents", path: "/agents", icon: Bot };
const AUTOMATIONS = { label: "Automations", path: "/automations", icon: CalendarClock };
const MEMORY = { label: "Memory", path: "/memory", icon: Brain };
const INTEGRATIONS = { label: "Integrations", path: "/integrations", icon: Blocks };
const SETTINGS = { label: "Settings", path: "/settings", icon: Settings };

/** The menu of the toolbar. */
export const WORKSPACE_TOOLS = [
  { label: "Team templates", path: "/teams", icon: Users },
  AGENTS,
  AUTOMATIONS,
  MEMORY,
  INTEGRATIONS,
  SETTINGS,
];

/** The "Go to" group of the search palette. */
export const NAVIGATION = [
  { label: "Office", path: "/", icon: Building2 },
  AGENTS,
  { label: "Missions", path: "/missions", icon: ListChecks },
  AUTOMATIONS,
  MEMORY,
  SETTINGS,
  INTEGRATIONS,
];

export function panelTitle(pathname: string): string {
  const tool = WORKSPACE_TOOLS.find(({ path }) => path === pathname);
  return tool?.label ?? (pathname.startsWith("/agents/official/") ? "Official agent" : "Missions");
}
