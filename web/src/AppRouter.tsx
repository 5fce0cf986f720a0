import { lazy, type ReactNode, Suspense } from "react";
import { HashRouter, Navigate, Route, Routes } from "react-router";
import { Workspace } from "./components/shell/Workspace";
import { OnboardingPage } from "./pages/onboarding/OnboardingPage";

// The first screen is the workspace or the onboarding; every other page loads on its first visit, from the
// module that exports it under that name.
function onFirstVisit<Name extends string, Props extends object>(
  load: () => Promise<Record<Name, (props: Props) => ReactNode>>,
  name: Name,
) {
  return lazy(async () => ({ default: (await load())[name] }));
}

const AgentsPage = onFirstVisit(() => import("./pages/agents/AgentsPage"), "AgentsPage");
const AnnouncementsPage = onFirstVisit(
  () => import("./pages/announcements/AnnouncementsPage"),
  "AnnouncementsPage",
);
const AutomationsPage = onFirstVisit(() => import("./pages/automations/AutomationsPage"), "AutomationsPage");
const IntegrationsPage = onFirstVisit(
  () => import("./pages/integrations/IntegrationsPage"),
  "IntegrationsPage",
);
const MemoryPage = onFirstVisit(() => import("./pages/memory/MemoryPage"), "MemoryPage");
const AgentMissionsPage = onFirstVisit(
  () => import("./pages/missions/AgentMissionsPage"),
  "AgentMissionsPage",
);
const MissionsPage = onFirstVisit(() => import("./pages/missions/MissionsPage"), "MissionsPage");
const OfficialAgentPage = onFirstVisit(
  () => import("./pages/official-agent/OfficialAgentPage"),
  "OfficialAgentPage",
);
const SettingsPage = onFirstVisit(() => import("./pages/settings/SettingsPage"), "SettingsPage");
const TeamsPage = onFirstVisit(() => import("./pages/teams/TeamsPage"), "TeamsPage");

/** Pages beside "/" fill the window; pages inside it open in the shell's side panel. */
export function AppRouter() {
  return (
    <HashRouter>
      {/* The side panel has a fallback of its own; this one is for the pages that fill the window. */}
      <Suspense fallback={null}>
        <Routes>
          <Route path="/onboarding" element={<OnboardingPage />} />
          <Route path="/teams" element={<TeamsPage />} />
          <Route path="/execution" element={<AnnouncementsPage plan />} />
          <Route path="/announcements" element={<AnnouncementsPage />} />
          <Route path="/announcements/:id" element={<AnnouncementsPage />} />
          <Route path="/announcements/:id/plan" element={<AnnouncementsPage plan />} />
          <Route path="/" element={<Workspace />}>
            <Route index element={null} />
            <Route path="agents/:botId/chat" element={null} />
            <Route path="agents/:botId/threads/:threadId" element={null} />
            <Route path="agents/official/:agent" element={<OfficialAgentPage />} />
            <Route path="agents" element={<AgentsPage />} />
            <Route path="agents/:botId/missions" element={<AgentMissionsPage />} />
            <Route path="missions" element={<MissionsPage />} />
            <Route path="automations" element={<AutomationsPage />} />
            <Route path="memory" element={<MemoryPage />} />
            <Route path="integrations" element={<IntegrationsPage />} />
            <Route path="settings" element={<SettingsPage />} />
          </Route>
          <Route path="*" element={<Navigate to="/" replace />} />
        </Routes>
      </Suspense>
    </HashRouter>
  );
}
