import { Button, IconButton } from "@tavix/ui-web";
import { Bot as BotIcon, Megaphone, Plus, Settings2, Trash2, Users } from "lucide-react";
import { useState } from "react";
import { Link, useNavigate } from "react-router";
import { AgentSetupDialog } from "@/components/agent-setup/AgentSetupDialog";
import { DeleteWorkforceDialog } from "@/components/DeleteWorkforceDialog";
import { ListButton } from "@/components/ListButton";
import { OfficialAgentLinks } from "@/components/OfficialAgentLinks";
import { Caption, EmptyState, ListCard, PanelPage } from "@/components/PanelPage";
import { WorkforceAvatar } from "@/components/WorkforceAvatar";
import { chat, type Bot } from "@/lib/bridge/chat";
import { ignoreFailure } from "@/lib/errors";
import { newAnnouncementPath, newMissionPath } from "@/lib/paths";
import { useShell } from "@/lib/shell-context";
import { useLive } from "@/lib/use-live";

export function AgentRoster() {
  const navigate = useNavigate();
  const { reloadAgents } = useShell();
  const agents = useLive(chat.dashboard);
  const [setup, setSetup] = useState<{ open: boolean; bot?: Bot }>({ open: false });
  const openMission = (botId: string) => navigate(newMissionPath(botId));

  function reload() {
    agents.refresh();
    reloadAgents();
  }

  async function edit(botId: string) {
    const bot = (await chat.listBots()).find(({ id }) => id === botId);
    if (bot) setSetup({ open: true, bot });
  }

  return (
    <PanelPage title="Agents">
      <div className="flex flex-wrap gap-2">
        <Button variant="outline" render={<Link to={newAnnouncementPath} />}>
          <Megaphone /> General announcement
        </Button>
        <Button variant="outline" render={<Link to="/teams" />}>
          <Users /> Team templates
        </Button>
        <Button className="ml-auto" onClick={() => setSetup({ open: true })}>
          <Plus /> Create agent
        </Button>
      </div>

      <ListCard>
        {agents.data?.map(({ botId, name, model, working }) => (
          <li key={botId} className="flex items-center gap-0.5 pr-1.5">
            <ListButton
              aria-label={`Chat with ${name}`}
              className="px-2 py-2"
              onClick={() => openMission(botId)}
            >
              <WorkforceAvatar name={name} working={working} />
              <Caption title={name} detail={model} />
            </ListButton>
            <IconButton label={`Set up ${name}`} onClick={() => edit(botId).catch(ignoreFailure)}>
              <Settings2 />
            </IconButton>
            <DeleteWorkforceDialog
              name={name}
              description="Its missions and transcripts are removed from this machine."
              onDelete={() => chat.removeBot({ botId }).then(reload)}
              trigger={
                <IconButton label={`Delete ${name}`}>
                  <Trash2 />
                </IconButton>
              }
            />
          </li>
        ))}
      </ListCard>
      {agents.data?.length === 0 && <EmptyState icon={BotIcon}>No agents yet.</EmptyState>}

      <section aria-label="Official agents" className="flex flex-col gap-3">
        <h2 className="font-semibold">Official agents</h2>
        <OfficialAgentLinks />
      </section>

      <AgentSetupDialog
        open={setup.open}
        onOpenChange={(open) => setSetup((current) => ({ ...current, open }))}
        bot={setup.bot}
        onSaved={setup.bot ? reload : openMission}
      />
    </PanelPage>
  );
}
