#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tavix::mcp {

using TextMap = std::map<std::string, std::string>;

// How to reach one server: over HTTP when there is a `url`, and as a child process otherwise.
struct McpServerSpec {
  std::string command;
  std::vector<std::string> args;
  std::string url;
  TextMap env;  // added to the program's own environment
  TextMap headers;

  bool is_stdio() const { return url.empty(); }
  bool operator==(const McpServerSpec&) const = default;
};

inline bool has_web_scheme(std::string_view url) {
  return url.starts_with("http://") || url.starts_with("https://");
}

}  // namespace tavix::mcp
