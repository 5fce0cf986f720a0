/*
 * Registers a program as the desktop's handler for the application's link scheme, and picks such
 * links out of a program's arguments. Registration writes a desktop entry first and then names it
 * as the default.
 */
#include "shell/deep_links.h"

#include <gio/gdesktopappinfo.h>

#include <tavix/base/text.h>
#include <tavix/os/environment.h>

#include "context/identity.h"
#include "shell/glib.h"
#include "system/desktop_entry.h"
#include "system/mime_defaults.h"

namespace tavix::shell {

Result<> register_link_scheme(const os::Path& program) {
  const auto file =
      TRY(os::data_home()) / "applications" / fmt::format("{}.links.desktop", context::identifier);
  const auto entry = system::link_handler_entry(program);
  // An entry that is already up to date ends the work, so later calls leave the list of defaults
  // as the person has it.
  if (TRY(system::read_desktop_entry(file)) == entry) return {};
  TRY(system::write_desktop_entry(file, entry));

  // Loading the entry back checks that the desktop can use it before it becomes the default.
  const Object<GDesktopAppInfo> handler(g_desktop_app_info_new_from_filename(file.c_str()));
  if (!handler) return fail("the desktop does not accept {}", file.string());
  // Not through the desktop's library, which writes the whole list anew, without the person's comments
  // and readable by them alone.
  return system::set_default_application(TRY(os::config_home()) / "mimeapps.list",
                                         fmt::format("x-scheme-handler/{}", context::link_scheme),
                                         file.filename().string());
}

std::vector<std::string> deep_links_in(std::span<char* const> arguments) {
  std::vector<std::string> links;
  for (const std::string_view argument : arguments) {
    const auto parts = text::split_once(argument, ":");
    // Schemes ignore case, so "TVIX:x" counts as well. An argument without a colon is passed over.
    if (parts && text::equals_ignoring_ascii_case(parts->before, context::link_scheme))
      links.push_back(text::decode_lossy(argument));
  }
  return links;
}

}  // namespace tavix::shell
