#include "announcements/agents/model_contributors.h"
#include "announcements/chat_access.h"
#include "announcements/commands.h"
#include "announcements/turn_support.h"
#include "app/assembly.h"
#include "app/features.h"
#include "chat/model_connector.h"
#include "chat/turns.h"
#include "second_brain/commands.h"

namespace tavix::app {

Result<> add_announcements(Assembly& assembly) {
  using namespace announcements;
  auto& store = assembly.get<ChatStore>();
  auto& history =
      assembly.keep(TRY(Announcements::open(assembly.data_folder / "announcements.db", assembly.clock)));
  add_announcement_commands(assembly.commands, history, store);

  auto& second_brain = assembly.make<SecondBrain>(assembly.data_folder, assembly.clock);
  add_second_brain_commands(assembly.commands, second_brain, store, assembly.desktop.opener);

  auto& access = assembly.make<ChatAccess>(assembly.get<chat::ModelConnector>(), assembly.get<chat::Turns>(),
                                           assembly.get<chat::RunningThreads>());
  auto& contributors = assembly.make<ModelContributors>(store, access);
  assembly.provide<MissionTurns>(access);
  assembly.provide<Contributors>(contributors);

  auto& director = assembly.make<mission::Director>(history, store, contributors);
  auto& notifications = assembly.make<MissionNotifications>(
      assembly.desktop.window, assembly.desktop.notifier, assembly.clock, assembly.workers);
  auto& support = assembly.make<TurnSupport>(history, director, second_brain, notifications);
  auto& plugs = assembly.get<chat::TurnPlugs>();
  plugs.missions = &support;
  plugs.team_memory = &support;
  plugs.notifier = &support;
  return {};
}

}  // namespace tavix::app
