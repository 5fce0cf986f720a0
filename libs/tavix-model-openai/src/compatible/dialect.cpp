/*
 * Translates tools and tool calls between the core types and Chat Completions JSON. Names pass
 * through the same ToolNameMap on the way out and back, so a reply must be read with the dialect
 * its request was written with.
 */
#include "compatible/dialect.h"

#include <tavix/base/text.h>

#include "wire.h"

namespace tavix::model_openai {
namespace {

// A call without an id at position 2 becomes "call_2", so its result can still refer to it.
std::string call_id(const std::string& given, std::uint64_t position) {
  return given.empty() ? fmt::format("call_{}", position) : given;
}

// Gemini wants the thought signature of each call back. All other extras are dropped, both ways.
std::optional<json::Value> gemini_extra_content(ProviderKind kind, const json::Value& extras) {
  // A signature that is absent or not a string gives no value, and then no "extra_content" is
  // written.
  const auto& signature = extras["google"]["thought_signature"];
  if (kind != ProviderKind::Gemini || !signature.is_string()) return std::nullopt;
  return json::Value(json::Object{{"google", json::Object{{"thought_signature", signature}}}});
}

}  // namespace

std::string_view bare_gemini_model(std::string_view name) {
  return text::strip_prefix(name, "models/").value_or(name);
}

void Dialect::write_tool_definition(json::Writer& body, const core::ToolSpec& tool) const {
  body.begin_object();
  body.key("function");
  body.begin_object();
  write_text(body, "description", tool.description);
  write_text(body, "name", names.wire_tool_name(tool.name));
  body.key("parameters");
  // A tool without a schema is declared as an object that takes any properties.
  if (tool.input_schema.is_null()) {
    body.raw(R"({"additionalProperties":true,"type":"object"})");
  } else {
    body.value(tool.input_schema);
  }
  body.end_object();
  write_text(body, "type", "function");
  body.end_object();
}

void Dialect::write_tool_call(json::Writer& body, const core::ToolCall& call, std::uint64_t position) const {
  body.begin_object();
  if (const auto extras = gemini_extra_content(kind, call.provider_metadata))
    write_member(body, "extra_content", *extras);
  body.key("function");
  body.begin_object();
  // The wire format wants the arguments as a string that contains JSON, not as a nested object.
  write_text(body, "arguments", call.arguments.dump());
  write_text(body, "name", names.wire_tool_name(call.name));
  body.end_object();
  write_text(body, "id", call_id(call.id, position));
  write_text(body, "type", "function");
  body.end_object();
}

core::ToolCall Dialect::tool_call_from_wire(const WireToolCall& call, std::uint64_t position) const {
  // Arguments that do not parse are no failure: the text {"a": is kept as the member "raw" of a
  // new object, so the call survives with what the model wrote.
  auto arguments = json::parse(call.arguments);
  return {.id = call_id(call.id, position),
          .name = names.tool_name_from_wire(call.name),
          .arguments = arguments ? std::move(*arguments) : json::Value(json::Object{{"raw", call.arguments}}),
          .provider_metadata = gemini_extra_content(kind, call.extra_content)};
}

}  // namespace tavix::model_openai
