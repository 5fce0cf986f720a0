#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace tavix {

struct EmbeddedFile {
  std::string_view path;
  std::string_view content;
};

// The files of one folder that tavix_embed() compiled into the program, in the order of their paths.
// The views last as long as the program.
class EmbeddedFiles {
 public:
  explicit EmbeddedFiles(std::span<const EmbeddedFile> files) : files_(files) {}

  std::optional<std::string_view> find(std::string_view path) const;

  // For a path that the code itself names; a wrong one is a bug and throws.
  std::string_view at(std::string_view path) const;

  auto begin() const { return files_.begin(); }
  auto end() const { return files_.end(); }

 private:
  std::span<const EmbeddedFile> files_;
};

}  // namespace tavix
