/*
 * Maps local tool names to wire names by a fixed rule, and back through a table built for each
 * request, since the hash in a wire name can't be undone.
 */
#include "chatgpt/tool_names.h"

#include <algorithm>
#include <cstdint>

#include <tavix/base/crypto.h>

#include "wire.h"

namespace tavix::model_openai {
namespace {

// With "_" and 16 hex digits this makes 47 + 1 + 16 = 64 characters.
constexpr std::size_t max_stem_size = 47;

}  // namespace

std::string chatgpt_wire_name(std::string_view name) {
  const auto stem = name.empty() ? "tool" : sanitize_wire_name(name).substr(0, max_stem_size);
  // The hash covers the full, unchanged name, so names that look alike once cut or sanitized still
  // differ.
  return fmt::format("{}_{:016x}", stem, crypto::fnv1a_64(name));
}

Result<WireNameTable> WireNameTable::of(const core::ModelRequest& request) {
  WireNameTable table;
  for (const auto& tool : request.tools) TRY(table.add(tool.name));
  for (const auto& message : request.messages) {
    for (const auto& call : message.tool_calls) TRY(table.add(call.name));
  }
  return table;
}

Result<> WireNameTable::add(const std::string& name) {
  // Keeps the first name, so a repeat of the same tool passes and only a different name with an
  // equal wire name fails.
  const auto entry = by_wire_name_.try_emplace(chatgpt_wire_name(name), name).first;
  if (entry->second != name) return fail("Two local tools have conflicting ChatGPT wire names.");
  return {};
}

std::string WireNameTable::tool_name(std::string_view wire_name) const {
  if (const auto found = by_wire_name_.find(wire_name); found != by_wire_name_.end()) return found->second;
  std::string name(wire_name);
  // Goes on until the name is free: if a tool is called "unregistered:x", an unknown "x" becomes
  // "unregistered:unregistered:x".
  do {
    name.insert(0, "unregistered:");
  } while (std::ranges::any_of(by_wire_name_, [&](const auto& entry) { return entry.second == name; }));
  return name;
}

}  // namespace tavix::model_openai
