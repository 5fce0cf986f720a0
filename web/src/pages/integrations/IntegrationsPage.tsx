import { useEffect, useRef } from "react";
import { ErrorLine } from "@/components/ErrorLine";
import { PanelPage } from "@/components/PanelPage";
import { chat } from "@/lib/bridge/chat";
import { useAction } from "@/lib/use-action";
import { useLive } from "@/lib/use-live";
import { AppsSection } from "./AppsSection";
import { CloudSection } from "./CloudSection";
import { FolderAccessSection } from "./FolderAccessSection";
import { McpSection } from "./McpSection";
import { PluginsSection } from "./PluginsSection";
import { SkillsSection } from "./SkillsSection";

export function IntegrationsPage() {
  const servers = useLive(chat.mcpList);
  const skills = useLive(chat.skillsList);
  const { error, run } = useAction();
  const errorRef = useRef<HTMLDivElement>(null);

  // The one error line stands at the top, and the control that failed may be far below it.
  useEffect(() => void errorRef.current?.scrollIntoView({ block: "center" }), [error]);

  function reloadPluginContents() {
    servers.refresh();
    skills.refresh();
  }

  return (
    <PanelPage title="Integrations">
      {error && (
        <div ref={errorRef}>
          <ErrorLine error={error} />
        </div>
      )}
      <AppsSection servers={servers} run={run} />
      <CloudSection run={run} />
      <McpSection servers={servers} run={run} />
      <SkillsSection skills={skills} run={run} />
      <PluginsSection run={run} onChanged={reloadPluginContents} />
      <FolderAccessSection run={run} />
    </PanelPage>
  );
}
