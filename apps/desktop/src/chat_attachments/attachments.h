// The files that come with a user message: checking them, showing them to the model, and naming them
// afterwards. Nothing here keeps state.
#pragma once

#include <cstddef>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/core/conversation.h>
#include <tavix/json/record.h>

#include "chat_store/messages.h"

namespace tavix::chat_attachments {

// On one message.
inline constexpr std::size_t max_files = 4;

// A file as the window sends it and gets it back.
struct MissionAttachment {
  std::string name;
  std::string mime_type;
  std::string content_base64;

  static constexpr auto fields = json::fields("name", &MissionAttachment::name,           //
                                              "mimeType", &MissionAttachment::mime_type,  //
                                              "contentBase64", &MissionAttachment::content_base64);
};

// Accepts all the files or none.
Result<std::vector<DecodedAttachment>> validate_attachments(std::span<const MissionAttachment> files);

// The user message of this turn: images and audio as parts, text inline, documents as their text.
// Reading a document may take seconds; `stop` ends that.
Result<core::ModelMessage> attachment_model_parts(std::string text, std::span<const DecodedAttachment> files,
                                                  std::stop_token stop = {});

// The record of names and types that is stored as a message's payload; empty without files.
std::string attachments_payload_json(std::span<const DecodedAttachment> files);

// A payload that is no such record names no files.
core::ModelMessage attachment_history_message(std::string text, std::string_view payload);
std::size_t payload_attachment_count(std::string_view payload);

}  // namespace tavix::chat_attachments
