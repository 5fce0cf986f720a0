/*
 * Writes the JSON body of a chat request straight into a json::Writer, message by message and then
 * tool by tool, with the Dialect writing whatever concerns tools. Small JSON trees are built only
 * for messages with attachments. The first message or attachment that is refused ends the build,
 * and the half-written body is dropped.
 */
#include "compatible/request.h"

#include <tavix/base/text.h>
#include <tavix/json/writer.h>

#include "wire.h"

namespace tavix::model_openai {
namespace {

// The text comes first, even if it is empty, then the images and then the audio, each in its given
// order.
Result<json::Value> content_parts(const core::ModelMessage& message, ProviderKind kind) {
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

// May fail after it has opened the object, so after a failure the writer must not be used further.
// Images are not bound to the user role as media are.
Result<> write_message(json::Writer& body, const core::ModelMessage& message, const Dialect& dialect) {
  if (!message.media.empty() && message.role != core::Role::User) {
    return fail("Audio and video inputs must belong to a user message.");
  }
  body.begin_object();
  // Without attachments the content stays a plain string; the array of parts is used only where it
  // is needed.
  if (message.images.empty() && message.media.empty()) {
    write_text(body, "content", message.content);
  } else {
    write_member(body, "content", TRY(content_parts(message, dialect.kind)));
  }
  write_text(body, "role", text::to_ascii_lower(name_of(message.role)));
  // Stands before "tool_calls" to keep the keys ascending: "_" sorts before "s".
  if (message.tool_call_id) write_text(body, "tool_call_id", *message.tool_call_id);
  if (!message.tool_calls.empty()) {
    // Positions start at 0 in each message, so calls without ids become "call_0", "call_1" and so
    // on.
    body.key("tool_calls");
    body.begin_array();
    for (std::uint64_t position = 0; const auto& call : message.tool_calls)
      dialect.write_tool_call(body, call, position++);
    body.end_array();
  }
  body.end_object();
  return {};
}

}  // namespace

// Video is refused before the provider is looked at, so for every kind. MIME types are compared
// exactly, in lower case and without parameters. The view returned refers to a literal and stays
// valid.
Result<std::string_view> audio_format_for(const core::MediaPart& part, ProviderKind kind) {
  if (part.kind == core::MediaKind::Video)
    return fail("Video attachments are unsupported by this connection.");
  if (kind == ProviderKind::Anthropic)
    return fail("The Anthropic connection does not accept audio attachments.");
  if (part.mime == "audio/mp3" || part.mime == "audio/mpeg") return "mp3";
  if (part.mime == "audio/wav" || part.mime == "audio/wave" || part.mime == "audio/x-wav") return "wav";
  return fail("Audio inputs must be MP3 or WAV.");
}

// Every step of a turn sends the whole conversation and all tools again, so neither is copied into a JSON
// tree. The keys stand in ascending order, like those of every object inside.
Result<std::string> build_chat_request(const core::ModelRequest& request, const Dialect& dialect,
                                       const BodyOptions& options) {
  json::Writer body;
  body.begin_object();
  // Optional settings are left out when unset, not written as null, which leaves the choice to the
  // provider.
  if (request.max_tokens) write_member(body, "max_tokens", *request.max_tokens);

  body.key("messages");
  body.begin_array();
  for (const auto& message : request.messages) TRY(write_message(body, message, dialect));
  body.end_array();

  write_member(body, "model",
               dialect.kind == ProviderKind::Gemini ? bare_gemini_model(request.model) : request.model);
  if (options.reasoning_effort) write_member(body, "reasoning_effort", name_of(*options.reasoning_effort));
  if (options.stream) write_member(body, "stream", true);
  if (request.temperature) write_member(body, "temperature", static_cast<double>(*request.temperature));

  // An empty list is left out altogether.
  if (!request.tools.empty()) {
    body.key("tools");
    body.begin_array();
    for (const auto& tool : request.tools) dialect.write_tool_definition(body, tool);
    body.end_array();
  }
  body.end_object();
  return std::move(body).take();
}

}  // namespace tavix::model_openai
