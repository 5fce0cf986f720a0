/*
 * Turns start at login on and off by writing or removing one desktop entry, and answers from what
 * that file says.
 */
#include "system/autostart.h"

#include <algorithm>

#include <tavix/base/text.h>
#include <tavix/os/environment.h>

#include "context/identity.h"
#include "system/desktop_entry.h"

namespace tavix::system {
namespace {

Result<os::Path> entry_file() {
  return TRY(os::config_home()) / "autostart" / fmt::format("{}.desktop", context::identifier);
}

Result<bool> is_enabled() {
  // A missing file reads as empty text, which counts as off.
  const auto entry =
      TRY(read_desktop_entry(TRY(entry_file())).context("failed to read the autostart entry: "));
  // The desktop's own settings switch an entry off without removing it.
  return !entry.empty() && std::ranges::none_of(text::lines(entry), [](std::string_view line) {
    return line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false";
  });
}

Result<> set_enabled(bool enabled, const os::Path& program) {
  const auto file = TRY(entry_file());
  // The entry is written anew as a whole, so a line that had switched it off is gone afterwards.
  if (enabled) return write_desktop_entry(file, autostart_entry(program));
  TRY(os::remove_file(file));
  return {};
}

}  // namespace

void add_autostart_commands(ipc::CommandTable& table, const os::Path& program) {
  table.add("autostart_get", {}, [] { return is_enabled(); });
  // The path is copied into the command, which runs long after this function has returned.
  table.add("autostart_set", {"enabled"}, [program](bool enabled) -> Result<bool> {
    TRY(set_enabled(enabled, program).context("failed to change the autostart entry: "));
    // Answers with the state read back from the file, not with the value that was asked for.
    return is_enabled();
  });
}

}  // namespace tavix::system
