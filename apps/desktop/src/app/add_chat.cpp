#include "app/assembly.h"
#include "app/features.h"
#include "approval/approval_broker.h"
#include "chat/computers.h"
#include "chat/model_connector.h"
#include "chat/routine_scheduler.h"
#include "chat/turn_commands.h"
#include "chat/turns.h"
#include "updates/update_gate.h"

namespace tavix::app {

// Later features plug themselves into get<chat::TurnPlugs>().
void add_chat(Assembly& assembly) {
  auto& store = assembly.get<ChatStore>();
  const auto& gate = assembly.get<updates::UpdateGate>();
  auto& plugs = assembly.make<chat::TurnPlugs>();
  auto& running = assembly.make<chat::RunningThreads>();
  auto& turns = assembly.make<chat::Turns>(
      chat::TurnServices{.store = store,
                         .models = assembly.make<chat::ModelConnector>(
                             assembly.http, assembly.clock, assembly.workers, plugs, *assembly.secrets),
                         .runner = assembly.get<agent_bridge::AgentTurnRunner>(),
                         .approvals = assembly.get<approval::ApprovalBroker>(),
                         .running = running,
                         .cloud_computers = assembly.get<chat::CloudComputers>(),
                         .local_computers = assembly.get<chat::LocalComputers>(),
                         .desktops = assembly.make<chat::DesktopRegistry>(),
                         .events = assembly.events,
                         .workers = assembly.workers,
                         .plugs = plugs,
                         .data_folder = assembly.data_folder,
                         .secrets = *assembly.secrets});
  chat::add_turn_commands(assembly.commands, turns, running, gate);

  auto& scheduler = assembly.make<chat::RoutineScheduler>(store, turns, gate);
  assembly.on_start(StartStep::Routines,
                    [&scheduler, &workers = assembly.workers] { scheduler.start(workers); });
}

}  // namespace tavix::app
