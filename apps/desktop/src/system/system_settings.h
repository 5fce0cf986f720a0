#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "ipc/command_table.h"
#include "ipc/event_bus.h"

namespace tavix {
class ChatStore;
}

namespace tavix::system {

// Background mode and the shortcut that summons the window: stored in chat.db, and put in force on the
// desktop. The application owns one; it is safe on any thread.
// The shortcut asks for the window.
inline const ipc::Event<> summon_event{"tvix://summon"};
// The tvix: links that a launch was given, in order.
inline const ipc::Event<std::vector<std::string>> deep_link_event{"tvix://deep-link"};
// A link that the window handed to the desktop, and that nothing took: why, as `open_external` answers.
inline const ipc::Event<std::string> open_failed_event{"tvix://open-failed"};

class SystemSettings {
 public:
  SystemSettings(ChatStore& store, desktop::BackgroundState& background, desktop::GlobalShortcut& shortcut,
                 desktop::Window& window, ipc::EventBus& events)
      : store_(store), background_(background), shortcut_(shortcut), window_(window), events_(events) {}

  // For start-up, which goes on whatever fails here.
  void restore_global_shortcut();
  void restore_background_mode();

  bool background() const { return background_.enabled; }
  Result<bool> set_background(bool enabled);

  Result<std::optional<std::string>> global_shortcut();
  // A blank accelerator clears it.
  Result<std::optional<std::string>> set_global_shortcut(std::string_view accelerator);

 private:
  Result<> register_global_shortcut(std::string_view accelerator);
  void summon_main_window();

  ChatStore& store_;
  desktop::BackgroundState& background_;
  desktop::GlobalShortcut& shortcut_;
  desktop::Window& window_;
  ipc::EventBus& events_;
  // Keeps what is stored and what is in force the same.
  std::mutex changing_;
};

// background_get, background_set, global_shortcut_get, global_shortcut_set
void add_system_settings_commands(ipc::CommandTable& table, SystemSettings& settings);

}  // namespace tavix::system
