#include "messages.h"

#include <fmt/format.h>

#include <tavix/base/text.h>

#include "transport.h"

namespace tavix::mcp {
namespace {

// A server may write a little besides its messages, such as a banner.
constexpr int max_junk_lines = 128;
constexpr std::int64_t unspecified_error_code = -32000;

}  // namespace

McpResult<std::optional<json::Value>> reply_in_line(std::uint64_t id, std::string_view line,
                                                    int& junk_lines) {
  if (!text::is_valid_utf8(line))
    return fail_mcp(McpFailure::Transport, "stream did not contain valid UTF-8");
  if (text::is_blank(line)) return std::nullopt;
  auto message = json::parse(text::trim(line));
  if (message && is_reply_to(id, *message)) return std::move(*message);
  if (!message && ++junk_lines > max_junk_lines) {
    return fail_mcp(McpFailure::Protocol,
                    fmt::format("MCP server sent over {} lines of non-JSON output", junk_lines));
  }
  return std::nullopt;
}

McpResult<json::Value> reply_in_events(std::uint64_t id, std::string_view body) {
  for (const auto line : text::lines(body)) {
    const auto data = text::strip_prefix(line, "data:");
    if (!data) continue;
    auto message = json::parse(text::trim(*data));
    if (message && is_reply_to(id, *message)) return std::move(*message);
  }
  return fail_mcp(McpFailure::Protocol, "SSE stream carried no response for this request");
}

McpResult<json::Value> reply_in_json(std::string_view body) {
  auto message = json::parse(text::trim(body));
  if (message && !message->find("method")) return std::move(*message);
  return fail_mcp(
      McpFailure::Protocol,
      "invalid JSON-RPC response: " + (message ? "the server sent a request" : message.error().message()));
}

McpResult<json::Value> result_of(json::Value reply) {
  if (const auto* const error = reply.find("error")) {
    return fail_mcp(McpFailure::Server,
                    fmt::format("{}: {}", (*error)["code"].as_int().value_or(unspecified_error_code),
                                (*error)["message"].string_or("unknown MCP error")));
  }
  auto* const result = reply.find("result");
  return result ? std::move(*result) : json::Value();
}

}  // namespace tavix::mcp
