#include "messages.h"

#include <algorithm>

#include <fmt/format.h>

#include <tavix/base/text.h>

#include "json_spans.h"
#include "transport.h"

namespace tavix::mcp {
namespace {

// A server may write a little besides its messages, such as a banner.
constexpr int max_junk_lines = 128;
constexpr std::int64_t unspecified_error_code = -32000;

// As is_reply_to(), for a message that the reader refuses.
bool is_unreadable_reply_to(std::uint64_t id, std::string_view text) {
  const auto written_id = member_of(text, "id");
  if (!written_id) return false;
  const auto read_id = json::parse(*written_id);
  return read_id && read_id->as_unsigned() == id && !member_of(text, "method");
}

// Why the reader refuses `part` of `text`, at the place in `text` where it stands.
std::string failure_in_place(std::string_view text, std::string_view part) {
  std::string placed(text.substr(0, part.data() - text.data()));
  std::ranges::replace_if(placed, [](char byte) { return byte != '\n'; }, ' ');
  placed += part;
  const auto read = json::parse(placed);
  return read ? std::string() : read.error().message();
}

Reply unreadable(std::string_view text, const Error& cause) {
  return UnreadableReply{.text = std::string(text), .cause = cause.message()};
}

}  // namespace

McpResult<std::optional<Reply>> reply_in_line(std::uint64_t id, std::string_view line, int& junk_lines) {
  if (!text::is_valid_utf8(line))
    return fail_mcp(McpFailure::Transport, "stream did not contain valid UTF-8");
  if (text::is_blank(line)) return std::nullopt;
  const auto trimmed = text::trim(line);
  auto message = json::parse(trimmed);
  if (message && is_reply_to(id, *message)) return Reply(std::move(*message));
  if (message) return std::nullopt;
  // Taken for a line that is not a message, it would leave the request waiting for a reply that came.
  if (is_unreadable_reply_to(id, trimmed)) return unreadable(trimmed, message.error());
  if (++junk_lines > max_junk_lines) {
    return fail_mcp(McpFailure::Protocol,
                    fmt::format("MCP server sent over {} lines of non-JSON output", junk_lines));
  }
  return std::nullopt;
}

McpResult<Reply> reply_in_events(std::uint64_t id, std::string_view body) {
  for (const auto line : text::lines(body)) {
    const auto data = text::strip_prefix(line, "data:");
    if (!data) continue;
    const auto trimmed = text::trim(*data);
    auto message = json::parse(trimmed);
    if (message && is_reply_to(id, *message)) return std::move(*message);
    if (!message && is_unreadable_reply_to(id, trimmed)) return unreadable(trimmed, message.error());
  }
  return fail_mcp(McpFailure::Protocol, "SSE stream carried no response for this request");
}

McpResult<Reply> reply_in_json(std::string_view body) {
  const auto trimmed = text::trim(body);
  auto message = json::parse(trimmed);
  if (message && !message->find("method")) return std::move(*message);
  if (!message && members_of(trimmed) && !member_of(trimmed, "method"))
    return unreadable(trimmed, message.error());
  return fail_mcp(
      McpFailure::Protocol,
      "invalid JSON-RPC response: " + (message ? "the server sent a request" : message.error().message()));
}

McpResult<json::Value> result_of(Reply reply) {
  if (const auto* const refused = std::get_if<UnreadableReply>(&reply))
    return fail_mcp(McpFailure::Protocol, "invalid JSON-RPC response: " + refused->cause);
  auto& message = std::get<json::Value>(reply);
  if (const auto* const error = message.find("error")) {
    return fail_mcp(McpFailure::Server,
                    fmt::format("{}: {}", (*error)["code"].as_int().value_or(unspecified_error_code),
                                (*error)["message"].string_or("unknown MCP error")));
  }
  auto* const result = message.find("result");
  return result ? std::move(*result) : json::Value();
}

std::optional<UnreadableTool> unreadable_tool(const UnreadableReply& reply) {
  const std::string_view text = reply.text;
  const auto result = member_of(text, "result");
  const auto listed = result ? member_of(*result, "tools") : std::nullopt;
  const auto tools = listed ? elements_of(*listed) : std::nullopt;
  if (!tools || member_of(text, "error")) return std::nullopt;
  for (std::size_t index = 0; index < tools->size(); ++index) {
    const auto tool = (*tools)[index];
    if (json::parse(tool)) continue;
    const auto values = tool.starts_with('[') ? elements_of(tool) : std::nullopt;
    return UnreadableTool{.number = index + 1,
                          .name = values ? (values->empty() ? std::nullopt : std::optional(values->front()))
                                         : member_of(tool, "name"),
                          .cause = failure_in_place(text, tool)};
  }
  return std::nullopt;
}

}  // namespace tavix::mcp
