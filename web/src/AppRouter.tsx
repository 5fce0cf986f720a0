import { lazy } from "react";
import { HashRouter, Navigate, Route, Routes } from "react-router";
import { Workspace } from "./components/shell/Workspace";
import { AgentsPage } from "./pages/agents/AgentsPage";
import { AnnouncementsPage } from "./pages/announcements/AnnouncementsPage";
import { AutomationsPage } from "./pages/automations/AutomationsPage";
import { IntegrationsPage } from "./pages/integrations/IntegrationsPage";
import { MemoryPage } from "./pages/memory/MemoryPage";
import { AgentMissionsPage } from "./pages/missions/AgentMissionsPage";
import { MissionsPage } from "./pages/missions/MissionsPage";
import { OnboardingPage } from "./pages/onboarding/OnboardingPage";
import { SettingsPage } from "./pages/settings/SettingsPage";
import { TeamsPage } from "./pages/teams/TeamsPage";

const OfficialAgentPage = lazy(async () => ({
  default: (await import("./pages/official-agent/OfficialAgentPage")).OfficialAgentPage,
}));

/** Pages beside "/" fill the window; pages inside it open in the shell's side panel. */
export function AppRouter() {
  return (
    <HashRouter>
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
    </HashRouter>
  );
}
