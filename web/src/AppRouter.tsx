import { HashRouter, Navigate, Route, Routes } from "react-router";
import { Workspace } from "./components/shell/Workspace";

/** Pages beside "/" fill the window; pages inside it open in the shell's side panel. */
export function AppRouter() {
  return (
    <HashRouter>
      <Routes>
        <Route path="/" element={<Workspace />}>
          <Route index element={null} />
          <Route path="agents/:botId/chat" element={null} />
          <Route path="agents/:botId/threads/:threadId" element={null} />
        </Route>
        <Route path="*" element={<Navigate to="/" replace />} />
      </Routes>
    </HashRouter>
  );
}
