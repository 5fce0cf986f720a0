/*
 * Gives the tools of one call their wire names and translates names both ways. The constructor
 * fills both maps, and the lookups only read them.
 */
#include "compatible/tool_names.h"

#include "wire.h"

namespace tavix::model_openai {
namespace {

constexpr std::size_t max_wire_name_size = 64;

// A long name gives way to the suffix.
std::string wire_name(std::string_view registered, std::string_view suffix = {}) {
  // Sanitized names are ASCII, so this cut cannot split a character. With "_2" at most 62
  // characters of the name remain.
  return sanitize_wire_name(registered).substr(0, max_wire_name_size - suffix.size()).append(suffix);
}

}  // namespace

ToolNameMap::ToolNameMap(std::span<const core::ToolSpec> tools) {
  for (const auto& tool : tools) {
    if (to_wire_.contains(tool.name)) continue;
    auto candidate = wire_name(tool.name);
    // Two names can sanitize alike: after "fs.read" has taken "fs_read", a tool registered as
    // "fs_read" becomes "fs_read_2".
    for (int number = 2; to_registered_.contains(candidate); ++number) {
      candidate = wire_name(tool.name, fmt::format("_{}", number));
    }
    to_wire_.emplace(tool.name, candidate);
    to_registered_.emplace(candidate, tool.name);
  }
}

std::string ToolNameMap::wire_tool_name(std::string_view registered) const {
  const auto found = to_wire_.find(registered);
  return found == to_wire_.end() ? wire_name(registered) : found->second;
}

std::string ToolNameMap::tool_name_from_wire(std::string_view wire) const {
  const auto found = to_registered_.find(wire);
  return found == to_registered_.end() ? std::string(wire) : found->second;
}

}  // namespace tavix::model_openai
