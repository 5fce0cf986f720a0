import { Button, TooltipProvider } from "@tavix/ui-web";
import { Plus, RotateCw } from "lucide-react";
import { use, useRef, useState } from "react";
import { Outlet, useLocation, useNavigate } from "react-router";
import { chat, type BotDashboardView } from "@/lib/bridge/chat";
import { MissionDraftsContext } from "@/lib/mission-drafts";
import type { ShellContext } from "@/lib/shell-context";
import { useLive } from "@/lib/use-live";
import { AgentSetupDialog } from "../agent-setup/AgentSetupDialog";
import { MissionConversation } from "../conversation/MissionConversation";
import { Office } from "../office/Office";
import { SearchCommand } from "./SearchCommand";
import { SidePanel } from "./SidePanel";
import { Toolbar } from "./Toolbar";
import { useConversations } from "./use-conversations";
import { useSearchPalette } from "./use-search-palette";

const NO_AGENTS: BotDashboardView[] = [];
const HOME_ACTION = "absolute bottom-8 left-1/2 z-10 -translate-x-1/2 rounded-full shadow-floating";

/** Back to front: the office, the toolbar, the conversation, and the side panel with the routed page. */
export function AppShell() {
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const { data, error, refresh } = useLive(chat.dashboard, pathname);
  const agents = data ?? NO_AGENTS;
  const conversations = useConversations();
  const { current, shown, exitPath, atHome, panelOpen } = conversations;
  const shownAgent = agents.find(({ botId }) => botId === shown?.botId);
  const drafts = use(MissionDraftsContext);
  const [searching, setSearching] = useSearchPalette();
  const [creating, setCreating] = useState(false);
  const searchButton = useRef<HTMLButtonElement>(null);

  function closeConversation() {
    void navigate(exitPath);
    if (exitPath === "/") searchButton.current?.focus({ preventScroll: true });
  }

  return (
    <TooltipProvider delay={350} side="bottom">
      <main className="relative h-full overflow-hidden">
        <Office
          agents={agents}
          selectedBotId={shown?.botId}
          onSelect={conversations.selectAgent}
          onClearSelection={() => current && closeConversation()}
        />
        <Toolbar
          searchRef={searchButton}
          onSearch={() => setSearching(true)}
          onCreateAgent={() => setCreating(true)}
        />
        {shown && (
          <MissionConversation
            key={`${shown.botId}/${shown.key}`}
            botId={shown.botId}
            initialThreadId={shown.threadId}
            office={{
              name: shownAgent?.name,
              working: shownAgent?.working ?? false,
              visible: !panelOpen,
              focusRequest: conversations.focusRequest,
              drafts,
              onSendAccepted: refresh,
              onCreated: (threadId) => conversations.promote(shown, threadId),
              onNew: () => conversations.startMission(shown.botId),
              onClose: closeConversation,
            }}
          />
        )}
        {atHome && error && (
          <Button
            variant="outline"
            size="lg"
            className={`${HOME_ACTION} bg-popover hover:bg-accent`}
            onClick={refresh}
          >
            <RotateCw />
            Retry loading agents
          </Button>
        )}
        {atHome && !error && data?.length === 0 && (
          <Button size="xl" className={HOME_ACTION} onClick={() => setCreating(true)}>
            <Plus />
            Create agent
          </Button>
        )}
      </main>
      <SidePanel open={panelOpen} onClose={conversations.closePanel}>
        <Outlet context={{ reloadAgents: refresh } satisfies ShellContext} />
      </SidePanel>
      <AgentSetupDialog open={creating} onOpenChange={setCreating} onSaved={conversations.startMission} />
      <SearchCommand
        open={searching}
        onOpenChange={setSearching}
        agents={agents}
        onSelectAgent={conversations.selectAgent}
      />
    </TooltipProvider>
  );
}
