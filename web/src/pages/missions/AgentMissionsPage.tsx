import { useParams } from "react-router";
import { PanelPage } from "@/components/PanelPage";
import { chat } from "@/lib/bridge/chat";
import { useLive } from "@/lib/use-live";
import { MissionList } from "./MissionList";
import { loadMissions } from "./missions";

export function AgentMissionsPage() {
  const { botId = "" } = useParams();
  const { data, refresh } = useLive(() => Promise.all([chat.listBots(), loadMissions([{ botId }])]), botId);
  const [bots, missions = null] = data ?? [];

  return (
    <PanelPage
      title={bots?.find(({ id }) => id === botId)?.name ?? "Agent"}
      subtitle="Missions run by this agent."
    >
      <MissionList
        missions={missions}
        emptyText="This agent has not run any mission yet."
        onChange={refresh}
      />
    </PanelPage>
  );
}
