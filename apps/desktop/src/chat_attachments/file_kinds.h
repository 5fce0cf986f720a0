#pragma once

#include <cstddef>
#include <string_view>

namespace tavix::chat_attachments {

// Each limits one file and also all the files of a message together.
inline constexpr std::size_t max_text_bytes = 256 * 1024;
inline constexpr std::size_t max_file_bytes = 4 * 1024 * 1024;

inline constexpr std::string_view too_much_text = "Text attachments exceed the 256 KiB total limit.";

// How a file reaches the model.
enum class FileForm { Text, Image, Audio, Pdf, Workbook };

struct FileKind {
  std::string_view mime_type;
  FileForm form;
  bool (*matches)(std::string_view bytes);
};

// Null for a type that cannot be sent. Letter case matters.
const FileKind* find_file_kind(std::string_view mime_type);

}  // namespace tavix::chat_attachments
