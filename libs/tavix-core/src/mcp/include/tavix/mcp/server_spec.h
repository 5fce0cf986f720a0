#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/enum_names.h>
#include <tavix/json/record.h>

namespace tavix::mcp {

using TextMap = std::map<std::string, std::string>;

// Where a server receives the value of a variable of the program's own environment.
enum class EnvPlace { Argument, Environment, Address, Header };
constexpr auto enum_names(EnvPlace) {
  using enum EnvPlace;
  return names<EnvPlace>(
      {{Argument, "argument"}, {Environment, "environment"}, {Address, "address"}, {Header, "header"}});
}

// One variable of the program's environment that a pasted configuration hands to its server.
struct EnvUse {
  std::string name;
  EnvPlace place = EnvPlace::Argument;

  bool operator==(const EnvUse&) const = default;
  static constexpr auto fields = json::fields("name", &EnvUse::name, "place", &EnvUse::place);
};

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
