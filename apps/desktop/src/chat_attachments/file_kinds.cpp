/*
 * Looks up how a MIME type is sent to the model and which check its bytes must pass. One constant
 * table holds type, form and check side by side, so a new type needs a row there. The checks look
 * at leading bytes only, except for text, which must be valid UTF-8 throughout.
 */
#include "chat_attachments/file_kinds.h"

#include <algorithm>

#include <tavix/base/text.h>

namespace tavix::chat_attachments {
namespace {

// Bytes 4 to 7 hold a size and are not compared, so the twelve bytes "RIFF1234WAVE" are enough to
// pass.
bool is_riff(std::string_view bytes, std::string_view format) {
  return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == format;
}

bool is_mp3(std::string_view bytes) {
  const bool has_tag = bytes.size() > 9 && bytes.starts_with("ID3");
  // A frame starts with eleven set bits. The cast is needed because 0xE0 in a signed char is
  // negative and would fail the comparison.
  const bool has_frame =
      bytes.size() >= 4 && bytes.starts_with('\xFF') && static_cast<unsigned char>(bytes[1]) >= 0xE0;
  return has_tag || has_frame;
}

constexpr FileKind file_kinds[] = {
    {"text/plain", FileForm::Text, text::is_valid_utf8},
    {"text/markdown", FileForm::Text, text::is_valid_utf8},
    {"text/csv", FileForm::Text, text::is_valid_utf8},
    {"text/html", FileForm::Text, text::is_valid_utf8},
    {"application/json", FileForm::Text, text::is_valid_utf8},
    {"image/png", FileForm::Image,
     [](std::string_view bytes) { return bytes.starts_with("\x89PNG\r\n\x1A\n"); }},
    {"image/jpeg", FileForm::Image, [](std::string_view bytes) { return bytes.starts_with("\xFF\xD8\xFF"); }},
    {"image/gif", FileForm::Image,
     [](std::string_view bytes) { return bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"); }},
    {"image/webp", FileForm::Image, [](std::string_view bytes) { return is_riff(bytes, "WEBP"); }},
    {"audio/wav", FileForm::Audio, [](std::string_view bytes) { return is_riff(bytes, "WAVE"); }},
    {"audio/mpeg", FileForm::Audio, is_mp3},
    {"application/pdf", FileForm::Pdf, [](std::string_view bytes) { return bytes.starts_with("%PDF-"); }},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", FileForm::Workbook,
     [](std::string_view bytes) { return bytes.starts_with("PK\x03\x04"); }},
};

}  // namespace

const FileKind* find_file_kind(std::string_view mime_type) {
  // The pointer leads into the constant table, so it stays valid for the whole run.
  const auto* const kind = std::ranges::find(file_kinds, mime_type, &FileKind::mime_type);
  return kind == std::end(file_kinds) ? nullptr : kind;
}

}  // namespace tavix::chat_attachments
