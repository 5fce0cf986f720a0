// What both protocols write the same way.
#pragma once

#include <string>
#include <string_view>

#include <tavix/core/conversation.h>
#include <tavix/json/writer.h>

namespace tavix::model_openai {

// Keeps ASCII letters, digits, '_' and '-'; every other character becomes one '_'.
std::string sanitize_wire_name(std::string_view name);

std::string data_url(const core::ImagePart& image);

void write_member(json::Writer& object, std::string_view key, const json::Value& value);
// Without the copy that making a Value of it takes.
void write_text(json::Writer& object, std::string_view key, std::string_view text);

}  // namespace tavix::model_openai
