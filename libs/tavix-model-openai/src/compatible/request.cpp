#include "compatible/request.h"

#include <tavix/base/text.h>
#include <tavix/json/writer.h>

#include "wire.h"

namespace tavix::model_openai {
namespace {

Result<json::Value> wire_content(const core::ModelMessage& message, ProviderKind kind) {
  if (message.images.empty() && message.media.empty()) return json::Value(message.content);

  json::Value parts;
  parts.push_back(json::Object{{"type", "text"}, {"text", message.content}});
  for (const auto& image : message.images) {
    parts.push_back(
        json::Object{{"type", "image_url"}, {"image_url", json::Object{{"url", data_url(image)}}}});
  }
  for (const auto& part : message.media) {
    const auto format = TRY(audio_format_for(part, kind));
    parts.push_back(json::Object{{"type", "input_audio"},
                                 {"input_audio", json::Object{{"data", part.base64}, {"format", format}}}});
  }
  return parts;
}

Result<json::Value> wire_message(const core::ModelMessage& message, const Dialect& dialect) {
  if (!message.media.empty() && message.role != core::Role::User) {
    return fail("Audio and video inputs must belong to a user message.");
  }
  auto content = TRY(wire_content(message, dialect.kind));

  json::Value wire;
  wire.set("role", text::to_ascii_lower(name_of(message.role)));
  wire.set("content", std::move(content));
  json::Array calls;
  for (const auto& call : message.tool_calls) calls.push_back(dialect.wire_tool_call(call, calls.size()));
  if (!calls.empty()) wire.set("tool_calls", std::move(calls));
  if (message.tool_call_id) wire.set("tool_call_id", *message.tool_call_id);
  return wire;
}

}  // namespace

Result<std::string_view> audio_format_for(const core::MediaPart& part, ProviderKind kind) {
  if (part.kind == core::MediaKind::Video)
    return fail("Video attachments are unsupported by this connection.");
  if (kind == ProviderKind::Anthropic)
    return fail("The Anthropic connection does not accept audio attachments.");
  if (part.mime == "audio/mp3" || part.mime == "audio/mpeg") return "mp3";
  if (part.mime == "audio/wav" || part.mime == "audio/wave" || part.mime == "audio/x-wav") return "wav";
  return fail("Audio inputs must be MP3 or WAV.");
}

// Written message by message, so that the conversation is never held a second time as a JSON tree.
// The keys stand in ascending order, like those of every object inside.
Result<std::string> build_chat_request(const core::ModelRequest& request, const Dialect& dialect,
                                       const BodyOptions& options) {
  json::Writer body;
  body.begin_object();
  if (request.max_tokens) write_member(body, "max_tokens", *request.max_tokens);

  body.key("messages");
  body.begin_array();
  for (const auto& message : request.messages) body.value(TRY(wire_message(message, dialect)));
  body.end_array();

  write_member(body, "model",
               dialect.kind == ProviderKind::Gemini ? bare_gemini_model(request.model) : request.model);
  if (options.reasoning_effort) write_member(body, "reasoning_effort", name_of(*options.reasoning_effort));
  if (options.stream) write_member(body, "stream", true);
  if (request.temperature) write_member(body, "temperature", static_cast<double>(*request.temperature));

  json::Array tools;
  for (const auto& tool : request.tools) tools.push_back(dialect.tool_definition_json(tool));
  if (!tools.empty()) write_member(body, "tools", std::move(tools));
  body.end_object();
  return std::move(body).take();
}

}  // namespace tavix::model_openai
