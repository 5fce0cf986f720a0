import { TooltipProvider } from "@tavix/ui-web";
import { createRoot } from "react-dom/client";
import { AppRouter } from "./AppRouter";
import { StartupPermissions } from "./components/permissions/StartupPermissions";
import { LocalRuntimeGate } from "./components/shell/LocalRuntimeGate";
import { createMissionDrafts, MissionDraftsContext } from "./lib/mission-drafts";
import "./styles.css";

// The drafts are held above the gate, so that neither a full-window page nor an update screen loses them.
createRoot(document.getElementById("root")!).render(
  <MissionDraftsContext value={createMissionDrafts()}>
    <TooltipProvider>
      <LocalRuntimeGate>
        <AppRouter />
        <StartupPermissions />
      </LocalRuntimeGate>
    </TooltipProvider>
  </MissionDraftsContext>,
);
