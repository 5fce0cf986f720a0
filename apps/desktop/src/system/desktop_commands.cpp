/*
 * Adds the commands that open an address outside the program and set the badge, after checking
 * what the caller sent.
 */
#include "system/desktop_commands.h"

#include <tavix/base/text.h>

namespace tavix::system {
namespace {

Result<> open_external(desktop::Opener& opener, const std::string& url) {
  const auto lower = text::to_ascii_lower(url);
  const bool is_allowed =
      lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("mailto:");
  if (!is_allowed || url.contains('\0'))
    return fail("Only http, https and mailto URLs can be opened externally");
  return opener.open_url(url);
}

}  // namespace

void add_desktop_commands(ipc::CommandTable& table, desktop::Opener& opener, desktop::Badge& badge) {
  table.add("open_external", {"url"}, [&](const std::string& url) { return open_external(opener, url); });
  // A missing count is taken as zero.
  table.add("badge_set", {"count"},
            [&](std::optional<std::uint32_t> count) { badge.set_badge(count.value_or(0)); });
}

}  // namespace tavix::system
