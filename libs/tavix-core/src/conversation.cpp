/*
 * Builds conversation messages by role and converts a media part to and from JSON, where its kind
 * is the name of an object's one member: {"Audio": {"mime": "...", "base64": "..."}}. The codec's
 * read() takes the kind from that name and leaves the inner object to read_content(); write()
 * produces the same shape and typescript() describes it.
 */
#include <utility>

#include <tavix/core/conversation.h>

namespace tavix::core {

ModelMessage ModelMessage::system(std::string content) {
  return {.role = Role::System, .content = std::move(content)};
}

ModelMessage ModelMessage::user(std::string content) {
  return {.role = Role::User, .content = std::move(content)};
}

ModelMessage ModelMessage::assistant(std::string content, std::vector<ToolCall> tool_calls) {
  return {.role = Role::Assistant, .content = std::move(content), .tool_calls = std::move(tool_calls)};
}

// The id ties this answer to the assistant's call that it belongs to.
ModelMessage ModelMessage::tool(std::string tool_call_id, std::string content) {
  return {.role = Role::Tool, .content = std::move(content), .tool_call_id = std::move(tool_call_id)};
}

}  // namespace tavix::core

namespace tavix::json {
namespace {

using core::MediaKind;
using core::MediaPart;

// What stands under the name of a media part's kind.
template <MediaKind kind>
struct MediaContent : core::ImagePart {
  static constexpr std::string_view json_name =
      kind == MediaKind::Audio ? "variant MediaPart::Audio" : "variant MediaPart::Video";
};

template <MediaKind kind>
Result<> read_content(Reader& reader, MediaPart& part) {
  MediaContent<kind> content;
  TRY(Codec<MediaContent<kind>>::read(reader, content));
  // Assigned once the content has been read whole, so a failure there leaves `part` as it was.
  part = {kind, std::move(content.mime), std::move(content.base64)};
  return {};
}

}  // namespace

Result<> Codec<MediaPart>::read(Reader& reader, MediaPart& value) {
  constexpr std::string_view not_one_member = "invalid value: map, expected map with a single key";
  TRY(reader.require(Kind::Object, "enum MediaPart"));
  bool seen = false;
  TRY(reader.each_member([&](std::string_view key) -> Result<> {
    // exchange() gives the old value: false for the first member, true for a second, which fails
    // before its name is looked at. An empty object never gets here and is caught by the check
    // after the loop.
    if (std::exchange(seen, true)) return reader.fail(std::string(not_one_member));
    const auto kind = enum_from_name<MediaKind>(key);
    if (!kind) return fail_unknown(reader, "variant", key, Codec<MediaKind>::case_names);
    return kind == MediaKind::Audio ? read_content<MediaKind::Audio>(reader, value)
                                    : read_content<MediaKind::Video>(reader, value);
  }));
  if (!seen) return reader.fail(std::string(not_one_member));
  return {};
}

void Codec<MediaPart>::write(Writer& writer, const MediaPart& value) {
  writer.begin_object();
  writer.key(name_of(value.kind));
  writer.begin_object();
  writer.key("mime");
  writer.string(value.mime);
  writer.key("base64");
  writer.string(value.base64);
  writer.end_object();
  writer.end_object();
}

// Doubled braces are fmt's escape for a literal one, and {0} puts the same content type into both
// halves of the union.
std::string Codec<MediaPart>::typescript(TypeScript& types) {
  return fmt::format("{{ Audio: {0} }} | {{ Video: {0} }}", Codec<core::ImagePart>::typescript(types));
}

}  // namespace tavix::json
