// The vocabulary in which agents speak with models and tools. Plain values whose content is never
// validated; their JSON forms are stored in mission checkpoints.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <tavix/json/record.h>

namespace tavix::core {

enum class Role { System, User, Assistant, Tool };
constexpr auto enum_names(Role) {
  return names<Role>(
      {{Role::System, "System"}, {Role::User, "User"}, {Role::Assistant, "Assistant"}, {Role::Tool, "Tool"}});
}

// One tool run that a model asked for.
struct ToolCall {
  std::string id;
  std::string name;
  json::Value arguments;
  // What the provider wants back with this call when the conversation is sent again.
  std::optional<json::Value> provider_metadata;

  bool operator==(const ToolCall&) const = default;

  static constexpr auto fields =
      json::fields("id", json::defaulted(&ToolCall::id),  //
                   "name", &ToolCall::name,               //
                   "arguments", &ToolCall::arguments,     //
                   "provider_metadata", json::omitted_if_empty(&ToolCall::provider_metadata));
};

// Only `output` reaches the model, so a tool that failed says so there.
struct ToolResult {
  bool success = false;
  json::Value output;

  bool operator==(const ToolResult&) const = default;

  static constexpr auto fields = json::fields("success", &ToolResult::success,  //
                                              "output", &ToolResult::output);
};

struct ImagePart {
  std::string mime;
  // Without a data-URL prefix.
  std::string base64;

  bool operator==(const ImagePart&) const = default;

  static constexpr auto fields = json::fields("mime", &ImagePart::mime,  //
                                              "base64", &ImagePart::base64);
};

enum class MediaKind { Audio, Video };
constexpr auto enum_names(MediaKind) {
  return names<MediaKind>({{MediaKind::Audio, "Audio"}, {MediaKind::Video, "Video"}});
}

// In JSON: {"Audio": {"mime": …, "base64": …}}.
struct MediaPart {
  MediaKind kind = MediaKind::Audio;
  std::string mime;
  std::string base64;

  bool operator==(const MediaPart&) const = default;
};

struct ModelMessage {
  Role role = Role::User;
  std::string content;
  // On a tool message: the call that it answers.
  std::optional<std::string> tool_call_id;
  // On an assistant message: the calls that the model asked for, in its order.
  std::vector<ToolCall> tool_calls;
  std::vector<ImagePart> images;
  std::vector<MediaPart> media;

  static ModelMessage system(std::string content);
  static ModelMessage user(std::string content);
  static ModelMessage assistant(std::string content, std::vector<ToolCall> tool_calls = {});
  static ModelMessage tool(std::string tool_call_id, std::string content);

  bool operator==(const ModelMessage&) const = default;

  static constexpr auto fields =
      json::fields("role", &ModelMessage::role,                                          //
                   "content", &ModelMessage::content,                                    //
                   "tool_call_id", json::omitted_if_empty(&ModelMessage::tool_call_id),  //
                   "tool_calls", json::omitted_if_empty(&ModelMessage::tool_calls),      //
                   "images", json::omitted_if_empty(&ModelMessage::images),              //
                   "media", json::omitted_if_empty(&ModelMessage::media));
};

}  // namespace tavix::core

namespace tavix::json {
TAVIX_DECLARE_CODEC(core::MediaPart);
}
