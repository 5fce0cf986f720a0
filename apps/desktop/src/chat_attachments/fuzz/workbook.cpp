// The workbook reader. An input that begins with "PK" is the file itself. Any other input is the XML of a
// workbook's parts, cut at each line "--" into the workbook, its relationships, its shared strings and
// one sheet, and packed here into a valid archive, so that the XML is reached even when the bytes are
// mutated.
#include "chat_attachments/workbook.h"

#include <array>
#include <memory>

#include <zip.h>

namespace tavix::chat_attachments {
namespace {

constexpr std::size_t room = 256 * 1024;
constexpr std::array<const char*, 4> part_names{"xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                                "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"};

std::string packed(std::string_view parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* const buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_error_fini(&error);
  if (buffer == nullptr) return {};
  zip_source_keep(buffer);
  const std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> owned(buffer, zip_source_free);

  zip_t* const archive = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
  if (archive == nullptr) return {};
  for (const auto* name : part_names) {
    const auto end = parts.find("\n--\n");
    const auto part = parts.substr(0, end);
    parts.remove_prefix(end == std::string_view::npos ? parts.size() : end + 4);
    zip_source_t* const source = zip_source_buffer(archive, part.data(), part.size(), 0);
    if (source == nullptr || zip_file_add(archive, name, source, 0) < 0) zip_source_free(source);
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return {};
  }

  std::string bytes;
  if (zip_source_open(buffer) != 0) return {};
  std::array<char, 4096> piece;
  for (zip_int64_t read; (read = zip_source_read(buffer, piece.data(), piece.size())) > 0;) {
    bytes.append(piece.data(), static_cast<std::size_t>(read));
  }
  zip_source_close(buffer);
  return bytes;
}

}  // namespace
}  // namespace tavix::chat_attachments

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavix::chat_attachments;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.starts_with("PK")) {
    read_workbook_text(input, room).ignore();
  } else if (const auto xlsx = packed(input); !xlsx.empty()) {
    read_workbook_text(xlsx, room).ignore();
  }
  return 0;
}
