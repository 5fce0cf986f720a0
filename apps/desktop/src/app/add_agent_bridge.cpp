#include <tavix/base/log.h>
#include <tavix/os/command_ledger.h>

#include "agent_bridge/tool_turn_runner.h"
#include "app/assembly.h"
#include "app/features.h"
#include "approval/approval_broker.h"
#include "chat_store/chat_store.h"
#include "memory_store/memory_store.h"

namespace tavix::app {
namespace {

constexpr Log logger{"tavix_desktop::agent_bridge"};

// Ends what the commands of an earlier run left, and records those of this run until it quits.
os::CommandLedger* open_command_ledger(Assembly& assembly) {
  auto ledger = os::CommandLedger::open(assembly.data_folder / "commands");
  if (!ledger) {
    logger.error("commands will not be recorded: {}", ledger.error().message());
    return nullptr;
  }
  auto& kept = assembly.keep(std::move(*ledger));
  assembly.on_quit([&kept] { kept.end_all(); });
  return &kept;
}

}  // namespace

// Later features plug themselves into get<agent_bridge::ToolPlugs>().
void add_agent_bridge(Assembly& assembly) {
  assembly.make<approval::ApprovalBroker>();
  const agent_bridge::ToolServices services{
      .store = assembly.get<ChatStore>(),
      .memory = assembly.make<MemoryStore>(assembly.data_folder / "memory.json"),
      .clock = assembly.clock,
      .workers = assembly.workers,
      .plugs = assembly.make<agent_bridge::ToolPlugs>(),
      .secrets = *assembly.secrets,
      .commands = open_command_ledger(assembly)};
  assembly.provide<agent_bridge::AgentTurnRunner>(
      assembly.make<agent_bridge::ToolTurnRunner>(services, assembly.deployment.mail_domain));
}

}  // namespace tavix::app
