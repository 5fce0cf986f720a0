#include <tavix/base/log.h>
#include <tavix/os/command_ledger.h>
#include <tavix/os/environment.h>

#include "agent_bridge/tool_turn_runner.h"
#include "app/features.h"
#include "app/late_plugs.h"
#include "approval/approval_broker.h"
#include "assembly/assembly.h"
#include "chat_store/chat_store.h"
#include "memory_store/memory_store.h"

namespace tavix::app {
namespace {

constexpr Log logger{"tavix_desktop::agent_bridge"};

// Ends what the commands of an earlier run left, and records those of this run until it quits. With
// TAVIX_COMMAND_GROUPS=off, they are kept on the record alone, as where no control group can be had.
os::CommandLedger* open_command_ledger(Assembly& assembly) {
  const bool groups = os::environment_variable("TAVIX_COMMAND_GROUPS") != "off";
  auto ledger = os::CommandLedger::open(assembly.data_folder / "commands", {.groups = groups});
  if (!ledger) {
    logger.error("commands will not be recorded: {}", ledger.error().message());
    return nullptr;
  }
  auto& kept = assembly.keep(std::move(*ledger));
  assembly.on_quit(QuitStep::Commands, [&kept] { kept.end_all(); });
  return &kept;
}

}  // namespace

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
          integrations.servers_for_turns, integrations.skills_for_turns, mail.tools, team_tools, team_tools),
      .secrets = *assembly.secrets,
      .commands = open_command_ledger(assembly)};
  return {.approvals = approvals,
          .memory = memory,
          .runner = assembly.make<agent_bridge::ToolTurnRunner>(services, assembly.deployment.mail_domain),
          .team_tools = team_tools};
}

}  // namespace tavix::app
