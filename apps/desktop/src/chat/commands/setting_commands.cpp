/*
 * Registers the commands that read the settings as one view and write them back. The default model
 * and automatic memory are written together, and the E2B key has a command of its own.
 */
#include <tavix/base/text.h>

#include "chat/commands/commands.h"
#include "chat_store/settings.h"
#include "ipc/command_table.h"

namespace tavix::chat {
namespace {

struct SettingsView {
  std::string default_model;
  bool auto_memory = false;
  bool has_composio_key = false;
  bool has_e2b_key = false;

  static constexpr auto fields = json::fields("defaultModel", &SettingsView::default_model,       //
                                              "autoMemory", &SettingsView::auto_memory,           //
                                              "hasComposioKey", &SettingsView::has_composio_key,  //
                                              "hasE2bKey", &SettingsView::has_e2b_key);
};

// One failed read fails the whole view, so that a default is not taken for a stored value.
Result<SettingsView> read_settings(SettingStore settings) {
  SettingsView view;
  view.default_model = TRY(settings.get_setting(setting::model_default)).value_or("");
  // Only the exact text "true" turns this on; a setting that was never stored compares unequal and
  // reads as false.
  view.auto_memory = TRY(settings.get_setting(setting::auto_memory)) == "true";
  view.has_composio_key = TRY(settings.has_setting(setting::composio_key));
  view.has_e2b_key = TRY(settings.has_setting(setting::e2b_api_key));
  return view;
}

}  // namespace

void add_setting_commands(ipc::CommandTable& table, ChatStore& store) {
  // It tells whether a key is set, never the key.
  table.add("chat_settings_get", {}, [&] { return read_settings(store.settings()); });
  table.answer_as_stored({"chat_settings_get"});

  table.add("chat_settings_set", {"defaultModel", "autoMemory"},
            [&](const std::string& default_model, bool auto_memory) -> Result<> {
              // These are views, not copies, so default_model must live until set_settings
              // returns. The words "true" and "false" must match what read_settings compares with.
              const std::pair<std::string_view, std::string_view> values[]{
                  {setting::model_default, text::trim(default_model)},
                  {setting::auto_memory, auto_memory ? "true" : "false"}};
              return store.settings().set_settings(values);
            });

  // A key of spaces alone is not refused here, but reaches the store as an empty string.
  table.add("chat_e2b_key_set", {"apiKey"}, [&](const std::string& api_key) {
    return store.settings().set_setting(setting::e2b_api_key, text::trim(api_key));
  });
}

}  // namespace tavix::chat
