// How a reply is picked out of what a server wrote, by every transport alike: one message a line from a
// child, and a JSON body or server-sent events over HTTP. Pure functions, safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <tavix/json/value.h>
#include <tavix/mcp/error.h>

namespace tavix::mcp {

// A reply that the JSON reader refuses though it is JSON, as one with a lone surrogate in a text: kept as it
// was written, so that the refusal can say where the fault lies.
struct UnreadableReply {
  std::string text;
  std::string cause;  // the reader's
};

using Reply = std::variant<json::Value, UnreadableReply>;

// Reads one line of a child's output. Nothing unless it is the reply to `id`; `junk_lines` counts the lines
// that were not JSON, and too many of them fail.
McpResult<std::optional<Reply>> reply_in_line(std::uint64_t id, std::string_view line, int& junk_lines);

McpResult<Reply> reply_in_events(std::uint64_t id, std::string_view body);
McpResult<Reply> reply_in_json(std::string_view body);

// The result of a reply, or the error that the server reported in it.
McpResult<json::Value> result_of(Reply reply);

// The tool of a tools/list reply that the reader refuses.
struct UnreadableTool {
  std::size_t number;                    // from 1
  std::optional<std::string_view> name;  // as written
  std::string cause;                     // the reader's, at its place in the reply
};
std::optional<UnreadableTool> unreadable_tool(const UnreadableReply& reply);

}  // namespace tavix::mcp
