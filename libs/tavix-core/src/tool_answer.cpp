#include "tool_answer.h"

#include <tavix/base/text.h>

namespace tavix::core {
namespace {

constexpr std::size_t max_answer_bytes = 64 * 1024;
constexpr std::size_t max_capture_base64_bytes = 2 * 1024 * 1024;

Result<ImagePart> read_capture(const json::Value& envelope) {
  const auto base64 = envelope["base64"].as_string();
  if (!base64) return fail("capture envelope has no base64 payload");
  if (base64->size() > max_capture_base64_bytes) {
    return fail("capture too large to attach to the model request: {} bytes of base64", base64->size());
  }
  return ImagePart{.mime = envelope["mime"].string_or("image/png"), .base64 = std::string(*base64)};
}

// Removes the envelope from `output`, leaving the reason there when its image cannot be used.
std::optional<ImagePart> take_capture(json::Value& output) {
  if (!output.is_object()) return std::nullopt;
  const auto envelope = output.as_object()->extract("__image__");
  if (envelope.empty() || !envelope.mapped().is_object()) return std::nullopt;

  auto capture = read_capture(envelope.mapped());
  if (!capture) output.set("image_omitted", capture.error().message());
  return std::move(capture).ok();
}

}  // namespace

ToolAnswer answer_from_output(json::Value output) {
  auto capture = take_capture(output);
  auto answer = output.dump();
  if (answer.size() > max_answer_bytes) {
    answer = fmt::format("{}…[truncated]", text::first_bytes(answer, max_answer_bytes));
  }
  return {.text = std::move(answer), .capture = std::move(capture)};
}

std::string missing_tool_answer(std::string_view error, const ToolRegistry& tools) {
  json::Array available;
  for (const auto& spec : tools.specs()) available.emplace_back(spec.name);
  const json::Value answer = json::Object{{"available_tools", std::move(available)},
                                          {"error", error},
                                          {"hint",
                                           "call one of the available tools; MCP server tools are reached "
                                           "through mcp.list_tools and mcp.call_tool"}};
  return answer.dump();
}

}  // namespace tavix::core
