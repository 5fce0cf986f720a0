/*
 * Makes the system settings over the desktop's background, shortcut and window services, restores
 * them at start-up, and registers the system commands. The settings commands go through that
 * object; the other groups are given what they need directly.
 */
#include "app/features.h"
#include "assembly/assembly.h"
#include "chat_store/chat_store.h"
#include "system/autostart.h"
#include "system/desktop_commands.h"
#include "system/server_origin.h"
#include "system/system_settings.h"
#include "system/unsupported.h"

namespace tavix::app {

void add_system(Assembly& assembly, ChatStore& store, const updates::UpdateGate& gate) {
  const auto& desktop = assembly.desktop;
  auto& settings = assembly.make<system::SystemSettings>(store, desktop.background, desktop.shortcut,
                                                         desktop.window, assembly.events);
  // Restoring waits for the start step because the host can listen to the event bus, which the
  // settings also hold, only once App::create() has returned.
  assembly.on_start(StartStep::SystemSettings, [&settings] {
    settings.restore_global_shortcut();
    settings.restore_background_mode();
  });

  system::add_system_settings_commands(assembly.commands, settings);
  system::add_autostart_commands(assembly.commands, assembly.program);
  system::add_desktop_commands(assembly.commands, desktop.opener, desktop.badge);
  system::add_server_commands(assembly.commands, assembly.data_folder);
  system::add_unsupported_commands(assembly.commands, gate);
}

}  // namespace tavix::app
