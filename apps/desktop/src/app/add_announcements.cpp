/*
 * Opens the announcements database, builds the mission objects on it, and joins them to chat in
 * both directions. The contributors and the director reach chat through ChatAccess, while chat
 * turns reach missions through TurnSupport. Chat is built first, so that second link is bound at
 * the end.
 */
#include "announcements/agents/model_contributors.h"
#include "announcements/chat_access.h"
#include "announcements/commands.h"
#include "announcements/turn_support.h"
#include "app/features.h"
#include "app/late_plugs.h"
#include "assembly/assembly.h"
#include "chat/model_connector.h"
#include "chat/turns.h"
#include "second_brain/commands.h"

namespace tavix::app {

// Opening the database is the one step that can return an error. It comes first, so after a
// failure no command has been added and the mission plugs stay unbound.
Result<AnnouncementParts> add_announcements(Assembly& assembly, ChatStore& store, const ChatParts& chat) {
  using namespace announcements;
  auto& history =
      assembly.keep(TRY(Announcements::open(assembly.data_folder / "announcements.db", assembly.clock)));
  add_announcement_commands(assembly.commands, history, store);

  auto& second_brain = assembly.make<SecondBrain>(assembly.data_folder, assembly.clock);
  add_second_brain_commands(assembly.commands, second_brain, store, assembly.desktop.opener);

  auto& access = assembly.make<ChatAccess>(chat.models, chat.turns, chat.running);
  auto& contributors = assembly.make<ModelContributors>(store, access);

  auto& director = assembly.make<mission::Director>(history, store, contributors, access);
  auto& notifications = assembly.make<MissionNotifications>(
      assembly.desktop.window, assembly.desktop.notifier, assembly.clock, assembly.workers);
  auto& support =
      assembly.make<TurnSupport>(history, director, second_brain, notifications, assembly.secrets.get());
  // Chat's checkpoints, team memory and mission notices all go through this one plug, which was
  // made before there was anything to put in it.
  chat.missions.bind(support);
  return AnnouncementParts{.history = history,
                           .second_brain = second_brain,
                           .turns = access,
                           .engagements = access,
                           .contributors = contributors,
                           .notifications = notifications};
}

}  // namespace tavix::app
