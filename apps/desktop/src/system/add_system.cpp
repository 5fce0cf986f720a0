/*
 * Joins the system part to the application: it makes the settings object, registers its start-up
 * step and adds the command groups, handing each the pieces of the assembly that it works on.
 */
#include "system/add_system.h"

#include "assembly/assembly.h"
#include "chat_store/chat_store.h"
#include "system/autostart.h"
#include "system/desktop_commands.h"
#include "system/server_origin.h"
#include "system/system_settings.h"
#include "system/unsupported.h"

namespace tavix::system {

void add_system(Assembly& assembly, ChatStore& store, const updates::UpdateGate& gate) {
  const auto& desktop = assembly.desktop;
  auto& settings = assembly.make<SystemSettings>(store, desktop.background, desktop.shortcut, desktop.window,
                                                 assembly.events);
  // Only registered here and run when start-up reaches this step. The step and the commands hold a
  // reference to the settings, which must outlive them.
  assembly.on_start(StartStep::SystemSettings, [&settings] {
    settings.restore_global_shortcut();
    settings.restore_background_mode();
  });

  add_system_settings_commands(assembly.commands, settings);
  add_autostart_commands(assembly.commands, assembly.program);
  add_desktop_commands(assembly.commands, desktop.opener, desktop.badge);
  add_server_commands(assembly.commands, assembly.data_folder);
  add_unsupported_commands(assembly.commands, gate);
}

}  // namespace tavix::system
