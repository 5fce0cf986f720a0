/*
 * Decides whether a page may call a shell command, by splitting its key into facility and command
 * and looking both up in a fixed table. What the table does not list is refused. is_shell_command
 * looks at the prefix alone, so a true answer from it says nothing about the grant.
 */
#include "context/grant.h"

#include <algorithm>

#include <tavix/base/text.h>

namespace tavix::context {
namespace {

constexpr std::string_view key_prefix = "plugin:";

struct Facility {
  std::string_view name;
  std::string_view commands;
};

// Commands are separated by single spaces. Where a list runs over several literals, each but the
// last must end in a space, or the names on either side of the break would join into one.
constexpr Facility grant[] = {
    {"app",
     "bundle_type identifier name register_listener remove_listener shell_version supports_multiple_windows "
     "version"},
    {"dialog", "message open save"},
    {"event", "emit emit_to listen unlisten"},
    {"image", "from_bytes from_path new rgba size"},
    {"menu",
     "append create_default get insert is_checked is_enabled items new popup prepend remove remove_at "
     "set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu "
     "set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text"},
    {"path",
     "basename dirname extname is_absolute join normalize resolve resolve_directory resolve_external_bin"},
    {"resources", "close"},
    {"tray",
     "get_by_id new remove_by_id set_icon set_icon_as_template set_icon_templated set_icon_with_as_template "
     "set_menu set_native_icon set_show_menu_on_left_click set_show_menu_on_right_click set_temp_dir_path "
     "set_title set_tooltip set_visible show_menu"},
    {"updater", "check download download_and_install install"},
    {"webview", "get_all_webviews internal_toggle_devtools webview_position webview_size"},
    {"window",
     "activity_name available_monitors close current_monitor cursor_position get_all_windows inner_position "
     "inner_size internal_toggle_maximize is_always_on_top is_closable is_decorated is_enabled is_focused "
     "is_fullscreen is_maximizable is_maximized is_minimizable is_minimized is_resizable is_visible minimize "
     "monitor_from_point outer_position outer_size primary_monitor scale_factor scene_identifier theme title "
     "toggle_maximize"},
};

// "plugin:dialog|open" becomes "dialog" and "open", and both must match a whole name. A key
// without the prefix turns into an empty text, which has no "|" and is refused.
bool is_granted(std::string_view command_key) {
  const auto key = text::split_once(text::strip_prefix(command_key, key_prefix).value_or(""), "|");
  if (!key) return false;
  const auto* facility = std::ranges::find(grant, key->before, &Facility::name);
  return facility != std::end(grant) &&
         std::ranges::count(text::split(facility->commands, " "), key->after) > 0;
}

}  // namespace

bool is_shell_command(std::string_view name) {
  return name.starts_with(key_prefix);
}

// Refuses unprefixed keys even to the embedded page, so names that may be the program's own have
// to go through is_shell_command first. Both causes of refusal give the same text.
Result<> check_grant(std::string_view command_key, bool is_embedded_page) {
  if (!is_embedded_page || !is_granted(command_key))
    return fail("Command {} not allowed by ACL", command_key);
  return {};
}

}  // namespace tavix::context
