import { lazy } from "react";
import { HashRouter, Navigate, Route, Routes } from "react-router";
import { Workspace } from "./components/shell/Workspace";
import { AnnouncementsPage } from "./pages/announcements/AnnouncementsPage";

const OfficialAgentPage = lazy(async () => ({
  default: (await import("./pages/official-agent/OfficialAgentPage")).OfficialAgentPage,
}));

/** Pages beside "/" fill the window; pages inside it open in the shell's side panel. */
export function AppRouter() {
  return (
    <HashRouter>
      <Routes>
        <Route path="/execution" element={<AnnouncementsPage plan />} />
        <Route path="/announcements" element={<AnnouncementsPage />} />
        <Route path="/announcements/:id" element={<AnnouncementsPage />} />
        <Route path="/announcements/:id/plan" element={<AnnouncementsPage plan />} />
        <Route path="/" element={<Workspace />}>
          <Route index element={null} />
          <Route path="agents/:botId/chat" element={null} />
          <Route path="agents/:botId/threads/:threadId" element={null} />
          <Route path="agents/official/:agent" element={<OfficialAgentPage />} />
        </Route>
        <Route path="*" element={<Navigate to="/" replace />} />
      </Routes>
    </HashRouter>
  );
}
