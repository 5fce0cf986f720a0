#include "agent_bridge/tool_turn_runner.h"
#include "app/features.h"
#include "app/late_plugs.h"
#include "approval/approval_broker.h"
#include "assembly/assembly.h"
#include "chat_store/chat_store.h"
#include "memory_store/memory_store.h"

namespace tavix::app {

BridgeParts add_agent_bridge(Assembly& assembly, ChatStore& store, const IntegrationParts& integrations,
                             const MailParts& mail) {
  auto& approvals = assembly.make<approval::ApprovalBroker>();
  auto& memory = assembly.make<MemoryStore>(assembly.data_folder / "memory.json");
  auto& team_tools = assembly.make<LateTeamTools>();
  const agent_bridge::ToolServices services{
      .store = store,
      .memory = memory,
      .clock = assembly.clock,
      .workers = assembly.workers,
      .plugs = assembly.make<agent_bridge::ToolPlugs>(
          integrations.servers_for_turns, integrations.skills_for_turns, mail.tools, team_tools, team_tools)};
  return {.approvals = approvals,
          .memory = memory,
          .runner = assembly.make<agent_bridge::ToolTurnRunner>(services, assembly.deployment.mail_domain),
          .team_tools = team_tools};
}

}  // namespace tavix::app
