// The rules for single texts of a pasted configuration.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <tavix/base/result.h>
#include <tavix/mcp/server_spec.h>

namespace tavix::mcp {

// Replaces "${NAME}" and "${env:NAME}". A value is never scanned again, and what names no variable stays.
// `used` is given each variable that was replaced.
Result<std::string> expand_env_vars(std::string_view text, TextMap* used = nullptr);

// Nothing when no usable character is left.
std::optional<std::string> slugify_server_id(std::string_view name);
// For a server without a usable name: from its program or its host.
std::string fallback_server_id(const McpServerSpec& spec);

}  // namespace tavix::mcp
