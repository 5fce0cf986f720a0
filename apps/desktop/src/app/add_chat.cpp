/*
 * Builds what a chat turn needs, registers the turn commands, and puts off the routine scheduler
 * to its start step. The turns take their runner, approvals and computers from features built
 * earlier. Missions are built later, from the parts returned here, so their plugs are made empty
 * and handed back for binding.
 */
#include "app/features.h"
#include "app/late_plugs.h"
#include "approval/approval_broker.h"
#include "assembly/assembly.h"
#include "chat/computers.h"
#include "chat/model_connector.h"
#include "chat/routine_scheduler.h"
#include "chat/turn_commands.h"
#include "chat/turns.h"
#include "updates/update_gate.h"

namespace tavix::app {

ChatParts add_chat(Assembly& assembly, ChatStore& store, const updates::UpdateGate& gate,
                   const BridgeParts& bridge, const ComputerParts& computers, const ChatGptParts& chatgpt,
                   const MailParts& mail) {
  // One object fills the three mission places of TurnPlugs. The model connector and the turns keep
  // using these plugs, so binding it later reaches both without building them again.
  auto& missions = assembly.make<LateMissionPlugs>();
  const auto& plugs =
      assembly.make<chat::TurnPlugs>(chatgpt.sign_in, mail.turns, missions, missions, missions);
  // The turns, the turn commands and the caller share this one record of running threads; a second
  // one would not show the threads that the turns have under way.
  auto& running = assembly.make<chat::RunningThreads>();
  auto& models = assembly.make<chat::ModelConnector>(assembly.http, assembly.clock, assembly.workers, plugs,
                                                     *assembly.secrets);
  // It is returned as well, so that whoever asks for a thread's desktop looks in the registry that
  // the turns were given.
  auto& desktops = assembly.make<chat::DesktopRegistry>();
  auto& turns = assembly.make<chat::Turns>(chat::TurnServices{.store = store,
                                                              .models = models,
                                                              .runner = bridge.runner,
                                                              .approvals = bridge.approvals,
                                                              .running = running,
                                                              .cloud_computers = computers.cloud,
                                                              .local_computers = computers.local,
                                                              .desktops = desktops,
                                                              .events = assembly.events,
                                                              .workers = assembly.workers,
                                                              .plugs = plugs,
                                                              .data_folder = assembly.data_folder,
                                                              .secrets = *assembly.secrets});
  chat::add_turn_commands(assembly.commands, turns, running, gate);

  auto& scheduler = assembly.make<chat::RoutineScheduler>(store, turns, gate);
  // The scheduler exists from now on but is started only in this step. The capture names
  // assembly.workers itself, so the action keeps no reference to the whole assembly.
  assembly.on_start(StartStep::Routines,
                    [&scheduler, &workers = assembly.workers] { scheduler.start(workers); });
  return {.models = models, .running = running, .desktops = desktops, .turns = turns, .missions = missions};
}

}  // namespace tavix::app
