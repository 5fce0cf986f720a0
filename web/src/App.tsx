import { TooltipProvider } from "@tavix/ui-web";
import { useState } from "react";
import { AppRouter } from "./AppRouter";
import { StartupPermissions } from "./components/permissions/StartupPermissions";
import { LocalRuntimeGate } from "./components/shell/LocalRuntimeGate";
import { OpenFailure } from "./components/shell/OpenFailure";
import { createMissionDrafts, MissionDraftsContext } from "./lib/mission-drafts";

export function App() {
  // Held above the gate, so that neither a full-window page nor the update screen loses what was typed.
  const [drafts] = useState(createMissionDrafts);
  return (
    <MissionDraftsContext value={drafts}>
      <TooltipProvider>
        <LocalRuntimeGate>
          <AppRouter />
          <StartupPermissions />
          <OpenFailure />
        </LocalRuntimeGate>
      </TooltipProvider>
    </MissionDraftsContext>
  );
}
