import { Tabs, TabsContent, TabsList, TabsTrigger } from "@tavix/ui-web";
import { PanelPage } from "@/components/PanelPage";
import { chat } from "@/lib/bridge/chat";
import { useLive } from "@/lib/use-live";
import { MissionList } from "./MissionList";
import { loadMissions } from "./missions";
import { RecentActivity } from "./RecentActivity";

export function MissionsPage() {
  return (
    <PanelPage title="Missions">
      <Tabs defaultValue="history">
        <TabsList>
          <TabsTrigger value="history">History</TabsTrigger>
          <TabsTrigger value="activity">Activity</TabsTrigger>
        </TabsList>
        <TabsContent value="history">
          <MissionHistory />
        </TabsContent>
        <TabsContent value="activity">
          <RecentActivity />
        </TabsContent>
      </Tabs>
    </PanelPage>
  );
}

function MissionHistory() {
  const { data, refresh } = useLive(() => chat.dashboard().then(loadMissions));
  return <MissionList missions={data} emptyText="No missions yet." onChange={refresh} />;
}
