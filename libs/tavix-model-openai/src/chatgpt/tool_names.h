#pragma once

#include <map>
#include <string>
#include <string_view>

#include <tavix/core/model_client.h>

namespace tavix::model_openai {

// All our tools are offered inside this one namespace.
inline constexpr std::string_view tool_namespace = "tavix";

// At most 64 safe characters. It depends on the name alone, so that replayed calls keep their meaning
// when the set of tools changes.
std::string chatgpt_wire_name(std::string_view name);

// The way back from wire names, for the tools that one request offers or that its history mentions.
class WireNameTable {
 public:
  static Result<WireNameTable> of(const core::ModelRequest& request);

  // An unknown wire name becomes a name that no known tool has.
  std::string tool_name(std::string_view wire_name) const;

 private:
  Result<> add(const std::string& name);

  std::map<std::string, std::string, std::less<>> by_wire_name_;
};

}  // namespace tavix::model_openai
