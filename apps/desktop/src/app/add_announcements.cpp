#include "announcements/commands.h"
#include "app/assembly.h"
#include "app/features.h"
#include "mission_notifications/mission_notifications.h"
#include "second_brain/commands.h"

namespace tavix::app {

Result<> add_announcements(Assembly& assembly) {
  using namespace announcements;
  auto& chat = assembly.get<ChatStore>();
  auto& database =
      assembly.keep(TRY(Announcements::open(assembly.data_folder / "announcements.db", assembly.clock)));
  add_announcement_commands(assembly.commands, database, chat);

  auto& second_brain = assembly.make<SecondBrain>(assembly.data_folder, assembly.clock);
  add_second_brain_commands(assembly.commands, second_brain, chat, assembly.desktop.opener);

  assembly.make<MissionNotifications>(assembly.desktop.window, assembly.desktop.notifier, assembly.clock,
                                      assembly.workers);
  return {};
}

}  // namespace tavix::app
