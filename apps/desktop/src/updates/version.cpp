/*
 * Splits versions into three numbers and compares them; text that does not parse is neither newer
 * nor older.
 */
#include "updates/version.h"

#include <array>
#include <cstdint>

#include <tavix/base/text.h>

namespace tavix::updates {
namespace {

using Version = std::array<std::uint64_t, 3>;

std::optional<Version> parse_version(std::string_view text) {
  const auto pieces = text::split(text::trim_start(text, "v"), ".");
  Version version{};
  if (pieces.size() != version.size()) return std::nullopt;
  for (std::size_t index = 0; index < version.size(); ++index) {
    const auto number = text::parse_integer<std::uint64_t>(pieces[index]);
    if (!number) return std::nullopt;
    version[index] = *number;
  }
  return version;
}

}  // namespace

bool is_newer_version(std::string_view candidate, std::string_view current) {
  const auto offered = parse_version(candidate);
  const auto running = parse_version(current);
  // Arrays compare from the first number on, so 0.10.0 is newer than 0.9.9, although it sorts
  // lower as text. Equal versions give false.
  return offered && running && *offered > *running;
}

}  // namespace tavix::updates
