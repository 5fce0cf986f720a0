/*
 * Small helpers that put names, images and JSON members into the form that requests carry.
 */
#include "wire.h"

#include <tavix/base/text.h>

namespace tavix::model_openai {

std::string sanitize_wire_name(std::string_view name) {
  std::string safe;
  for (const char32_t character : text::characters(name)) {
    // The ASCII test keeps letters such as 'é' out, so the cast below loses nothing. '_' is not
    // kept here, but its replacement is '_' again.
    const bool kept = character < 0x80 && (text::is_alphanumeric(character) || character == '-');
    safe += kept ? static_cast<char>(character) : '_';
  }
  return safe;
}

std::string data_url(const core::ImagePart& image) {
  return fmt::format("data:{};base64,{}", image.mime, image.base64);
}

void write_member(json::Writer& object, std::string_view key, const json::Value& value) {
  object.key(key);
  object.value(value);
}

void write_text(json::Writer& object, std::string_view key, std::string_view text) {
  object.key(key);
  object.string(text);
}

}  // namespace tavix::model_openai
