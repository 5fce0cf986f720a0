/*
 * Turns the files sent by the window into decoded bytes, or refuses them all at the first that
 * breaks a rule. For each file the name and type are checked before decoding, then its size and
 * the running totals, and last whether the bytes match the type.
 */
#include <algorithm>

#include <tavix/base/encoding.h>
#include <tavix/base/text.h>

#include "chat_attachments/attachments.h"
#include "chat_attachments/file_kinds.h"

namespace tavix::chat_attachments {
namespace {

constexpr std::size_t max_name_characters = 255;

bool is_valid_name(std::string_view name) {
  return !text::is_blank(name) && text::count_characters(name) <= max_name_characters &&
         std::ranges::none_of(text::characters(name), text::is_control);
}

Result<std::string> decode_within_limit(const MissionAttachment& file, bool is_text) {
  const auto limit = is_text ? max_text_bytes : max_file_bytes;
  const auto too_large = [&] {
    return fail("{}: attachment exceeds the {} limit.", file.name, is_text ? "256 KiB" : "4 MiB");
  };

  // Spares decoding what is plainly too large. For 256 KiB this allows 349,528 characters, which
  // can also hold one byte too many, hence the second check after decoding.
  if (file.content_base64.size() > limit / 3 * 4 + 4) return too_large();
  auto bytes = decode_base64(file.content_base64);
  if (!bytes || bytes->empty()) return fail("{}: attachment is empty or invalid.", file.name);
  if (bytes->size() > limit) return too_large();
  return bytes;
}

}  // namespace

Result<std::vector<DecodedAttachment>> validate_attachments(std::span<const MissionAttachment> files) {
  if (files.size() > max_files) return fail("Attach up to {} files.", max_files);

  std::vector<DecodedAttachment> accepted;
  std::size_t total_bytes = 0;
  std::size_t text_bytes = 0;
  for (const auto& file : files) {
    if (!is_valid_name(file.name)) return fail("Invalid attachment name.");
    const auto* const kind = find_file_kind(file.mime_type);
    if (!kind) return fail("{}: this file type cannot be sent to mission models.", file.name);

    const bool is_text = kind->form == FileForm::Text;
    auto bytes = TRY(decode_within_limit(file, is_text));
    total_bytes += bytes.size();
    if (total_bytes > max_file_bytes) return fail("Attachments exceed the 4 MiB total limit.");
    // PDFs and workbooks count only towards the 4 MiB here; their text is measured once it has
    // been extracted.
    if (is_text) text_bytes += bytes.size();
    if (text_bytes > max_text_bytes) return fail(too_much_text);

    if (!kind->matches(bytes)) return fail("{}: the contents do not match the attachment type.", file.name);
    accepted.push_back({.name = file.name, .mime_type = file.mime_type, .bytes = std::move(bytes)});
  }
  return accepted;
}

}  // namespace tavix::chat_attachments
