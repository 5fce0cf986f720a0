#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/result.h>

namespace tavix::model_openai {

// A body that arrives `size` bytes at a time.
struct Chunked {
  std::string_view rest;
  std::size_t size = std::string_view::npos;

  Result<std::string> operator()() {
    const auto chunk = rest.substr(0, size);
    rest.remove_prefix(chunk.size());
    return std::string(chunk);
  }
};

struct TextRecorder {
  std::vector<std::string> pieces;

  void operator()(std::string_view piece) { pieces.emplace_back(piece); }
};

// One server-sent event for each JSON text.
inline std::string events(const std::vector<std::string>& texts) {
  std::string body;
  for (const auto& text : texts) body += "data: " + text + "\n\n";
  return body;
}

}  // namespace tavix::model_openai
