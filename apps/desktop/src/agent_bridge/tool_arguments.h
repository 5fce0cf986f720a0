/*
 * Fetches a text argument of a tool call, or fails naming the tool and key.
 */
#pragma once

#include <string>
#include <string_view>

#include <tavix/core/conversation.h>

namespace tavix::agent_bridge {

// An empty string passes; a value that is not text fails, as in "memory.recall requires query".
inline Result<std::string> required_text(const core::ToolCall& call, std::string_view key) {
  if (const auto value = call.arguments[key].as_string()) return std::string(*value);
  return fail("{} requires {}", call.name, key);
}

}  // namespace tavix::agent_bridge
