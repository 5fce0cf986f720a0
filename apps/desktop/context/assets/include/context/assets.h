#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <tavix/base/embedded.h>

namespace tavix::context {

struct Asset {
  std::string content;
  std::string_view content_type;
};

// Answers the web view's requests from brotli-compressed files, such as "/index.html". Nothing is kept
// decompressed. Safe on any thread.
class AssetTable {
 public:
  explicit AssetTable(EmbeddedFiles compressed_files);

  // For the path of an address, still percent-encoded. A path that names no file gets the main page.
  std::optional<Asset> serve(std::string_view request_path) const;

 private:
  std::optional<std::string> get(std::string_view path) const;

  std::unordered_map<std::string_view, std::string_view> files_;
};

}  // namespace tavix::context
