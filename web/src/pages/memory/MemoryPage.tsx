import { PanelPage } from "@/components/PanelPage";
import { chat } from "@/lib/bridge/chat";
import { useLive } from "@/lib/use-live";
import { AgentFiles } from "./AgentFiles";
import { RememberedFacts } from "./RememberedFacts";
import { TranscriptSearch } from "./TranscriptSearch";

export function MemoryPage() {
  const agents = useLive(chat.dashboard).data;
  return (
    <PanelPage
      title="Memory"
      subtitle="Everything your agents have said and written, searchable on this machine."
    >
      <RememberedFacts agents={agents ?? []} />
      <TranscriptSearch />
      <AgentFiles agents={agents} />
    </PanelPage>
  );
}
