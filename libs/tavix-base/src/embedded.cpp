/*
 * Looks up file contents by exact path, scanning the list from the front. For an unknown path find
 * gives nothing, while at treats it as a programming error and throws.
 */
#include <algorithm>
#include <stdexcept>
#include <string>

#include <tavix/base/embedded.h>

namespace tavix {

std::optional<std::string_view> EmbeddedFiles::find(std::string_view path) const {
  const auto file = std::ranges::find(files_, path, &EmbeddedFile::path);
  if (file == files_.end()) return std::nullopt;
  return file->content;
}

std::string_view EmbeddedFiles::at(std::string_view path) const {
  if (const auto content = find(path)) return *content;
  throw std::logic_error("no embedded file " + std::string(path));
}

}  // namespace tavix
