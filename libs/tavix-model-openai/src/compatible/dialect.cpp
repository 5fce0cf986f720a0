#include "compatible/dialect.h"

#include <tavix/base/text.h>

namespace tavix::model_openai {
namespace {

std::string call_id(const std::string& given, std::uint64_t position) {
  return given.empty() ? fmt::format("call_{}", position) : given;
}

// Gemini wants the thought signature of each call back. All other extras are dropped, both ways.
std::optional<json::Value> gemini_extra_content(ProviderKind kind, const json::Value& extras) {
  const auto& signature = extras["google"]["thought_signature"];
  if (kind != ProviderKind::Gemini || !signature.is_string()) return std::nullopt;
  return json::Value(json::Object{{"google", json::Object{{"thought_signature", signature}}}});
}

}  // namespace

std::string_view bare_gemini_model(std::string_view name) {
  return text::strip_prefix(name, "models/").value_or(name);
}

json::Value Dialect::tool_definition_json(const core::ToolSpec& tool) const {
  json::Value function = json::Object{{"name", names.wire_tool_name(tool.name)},
                                      {"description", tool.description},
                                      {"parameters", tool.input_schema}};
  if (tool.input_schema.is_null()) {
    function.set("parameters", json::Object{{"type", "object"}, {"additionalProperties", true}});
  }
  return json::Object{{"type", "function"}, {"function", std::move(function)}};
}

json::Value Dialect::wire_tool_call(const core::ToolCall& call, std::uint64_t position) const {
  const json::Object function{{"name", names.wire_tool_name(call.name)},
                              {"arguments", call.arguments.dump()}};
  json::Value wire =
      json::Object{{"id", call_id(call.id, position)}, {"type", "function"}, {"function", function}};
  if (auto extras = gemini_extra_content(kind, call.provider_metadata)) {
    wire.set("extra_content", std::move(*extras));
  }
  return wire;
}

core::ToolCall Dialect::tool_call_from_wire(const WireToolCall& call, std::uint64_t position) const {
  auto arguments = json::parse(call.arguments);
  return {.id = call_id(call.id, position),
          .name = names.tool_name_from_wire(call.name),
          .arguments = arguments ? std::move(*arguments) : json::Value(json::Object{{"raw", call.arguments}}),
          .provider_metadata = gemini_extra_content(kind, call.extra_content)};
}

}  // namespace tavix::model_openai
