#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include <tavix/core/tools.h>

namespace tavix::model_openai {

// The tools of one Chat Completions call under names that every provider accepts, and the way back.
class ToolNameMap {
 public:
  explicit ToolNameMap(std::span<const core::ToolSpec> tools);

  // Also names a tool of the history that is no longer offered.
  std::string wire_tool_name(std::string_view registered) const;
  // An unknown name comes back unchanged, so that the executor can tell the model about it.
  std::string tool_name_from_wire(std::string_view wire) const;

 private:
  std::map<std::string, std::string, std::less<>> to_wire_;
  std::map<std::string, std::string, std::less<>> to_registered_;
};

}  // namespace tavix::model_openai
