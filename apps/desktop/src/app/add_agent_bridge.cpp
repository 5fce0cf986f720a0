#include "agent_bridge/tool_turn_runner.h"
#include "app/assembly.h"
#include "app/features.h"
#include "approval/approval_broker.h"
#include "chat_store/chat_store.h"
#include "memory_store/memory_store.h"

namespace tavix::app {

// Later features plug themselves into get<agent_bridge::ToolPlugs>().
void add_agent_bridge(Assembly& assembly) {
  assembly.make<approval::ApprovalBroker>();
  const agent_bridge::ToolServices services{
      .store = assembly.get<ChatStore>(),
      .memory = assembly.make<MemoryStore>(assembly.data_folder / "memory.json"),
      .clock = assembly.clock,
      .workers = assembly.workers,
      .plugs = assembly.make<agent_bridge::ToolPlugs>(),
      .secrets = *assembly.secrets};
  assembly.provide<agent_bridge::AgentTurnRunner>(
      assembly.make<agent_bridge::ToolTurnRunner>(services, assembly.deployment.mail_domain));
}

}  // namespace tavix::app
