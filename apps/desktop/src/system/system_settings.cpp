/*
 * Keeps background mode and the global shortcut in the settings store and applies them to the
 * desktop. At start-up the restore methods read the store and put it in force; later the commands
 * come through the setters, which take one lock so that two changes cannot mix. Pressing the
 * shortcut shows the window and then emits an event to the interface.
 */
#include "system/system_settings.h"

#include <tavix/base/log.h>
#include <tavix/base/text.h>

#include "chat_store/settings.h"

namespace tavix::system {
namespace {

constexpr Log logger{"tavix_desktop::system"};

constexpr std::string_view background_key = "keepInBackground";
constexpr std::string_view shortcut_key = "globalShortcut";

// On unless switched off in words: a missing, blank or unknown value counts as on, while " OFF "
// is trimmed and lowered to "off".
bool setting_flag(const std::optional<std::string>& stored) {
  const auto word = text::to_ascii_lower(text::trim(stored.value_or("")));
  return word != "0" && word != "off" && word != "false";
}

}  // namespace

void SystemSettings::restore_global_shortcut() {
  // A failed read is treated like a shortcut that was never set, so start-up goes on without one.
  const auto stored = global_shortcut().value_or(std::nullopt);
  if (!stored) return;
  if (const auto registered = register_global_shortcut(text::trim(*stored)); !registered)
    logger.warn("could not restore the global shortcut: {}", registered.error().message());
}

void SystemSettings::restore_background_mode() {
  // When the setting cannot be read, background mode is on, as it is when nothing is stored.
  background_.enabled = setting_flag(store_.settings().get_setting(background_key).value_or(std::nullopt));
}

Result<bool> SystemSettings::set_background(bool enabled) {
  const std::scoped_lock lock(changing_);
  background_.enabled = enabled;
  TRY(store_.settings().set_setting(background_key, enabled ? "true" : "false"));
  return enabled;
}

Result<std::optional<std::string>> SystemSettings::global_shortcut() {
  auto stored = TRY(store_.settings().get_setting(shortcut_key));
  // Clearing the shortcut stores empty text, which is reported here as no shortcut.
  if (stored && text::is_blank(*stored)) return std::nullopt;
  return stored;
}

Result<std::optional<std::string>> SystemSettings::set_global_shortcut(std::string_view accelerator) {
  accelerator = text::trim(accelerator);
  const std::scoped_lock lock(changing_);
  // While the setting cannot be read, the shortcut stays as it is.
  TRY(store_.settings().get_setting(shortcut_key));
  if (accelerator.empty()) {
    shortcut_.unregister_shortcut();
  } else {
    // A shortcut that cannot be registered returns here, before anything is stored, so the setting
    // keeps its earlier value.
    TRY(register_global_shortcut(accelerator));
  }
  TRY(store_.settings().set_setting(shortcut_key, accelerator));
  if (accelerator.empty()) return std::nullopt;
  return std::string(accelerator);
}

Result<> SystemSettings::register_global_shortcut(std::string_view accelerator) {
  // The callback holds this object, which must therefore live as long as the shortcut is
  // registered.
  return shortcut_.register_shortcut(std::string(accelerator), [this] { summon_main_window(); });
}

void SystemSettings::summon_main_window() {
  window_.present();
  events_.emit(summon_event);
}

void add_system_settings_commands(ipc::CommandTable& table, SystemSettings& settings) {
  table.declare(summon_event);
  table.declare(deep_link_event);
  table.declare(open_failed_event);
  table.add("background_get", {}, [&] { return settings.background(); });
  table.add("background_set", {"enabled"}, [&](bool enabled) { return settings.set_background(enabled); });
  table.add("global_shortcut_get", {}, [&] { return settings.global_shortcut(); });
  // A null accelerator clears the shortcut, just as a blank one does.
  table.add("global_shortcut_set", {"accelerator"}, [&](const std::optional<std::string>& accelerator) {
    return settings.set_global_shortcut(accelerator.value_or(""));
  });
}

}  // namespace tavix::system
