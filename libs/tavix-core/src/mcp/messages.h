// How a reply is picked out of what a server wrote, by every transport alike: one message a line from a
// child, and a JSON body or server-sent events over HTTP. Pure functions, safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <tavix/json/value.h>
#include <tavix/mcp/error.h>

namespace tavix::mcp {

// Reads one line of a child's output. Nothing unless it is the reply to `id`; `junk_lines` counts the lines
// that were not JSON, and too many of them fail.
McpResult<std::optional<json::Value>> reply_in_line(std::uint64_t id, std::string_view line, int& junk_lines);

McpResult<json::Value> reply_in_events(std::uint64_t id, std::string_view body);
McpResult<json::Value> reply_in_json(std::string_view body);

// The result of a reply, or the error that the server reported in it.
McpResult<json::Value> result_of(json::Value reply);

}  // namespace tavix::mcp
