/*
 * Streams the XML entries of a ZIP archive through Expat to a visitor, while bounding what they
 * expand to. Opening adds up the declared sizes; each read then inflates one entry in pieces of at
 * most 64 KiB, counts them, and feeds a parser made for that entry. Expat's callbacks cannot
 * return an error, so a visitor's failure is kept in the parser, the parse is stopped, and the
 * next return from feeding hands it back.
 */
#include "chat_attachments/workbook_archive.h"

#include <array>

#include <expat.h>
#include <zip.h>

#include <tavix/base/c_handle.h>

namespace tavix::chat_attachments {
namespace {

constexpr std::uint64_t max_expanded_bytes = 32 * 1024 * 1024;
// The parser keeps every open element; real workbooks nest about a dozen.
constexpr int max_depth = 128;

std::unexpected<Error> expands_too_far() {
  return fail("expanded XLSX workbook exceeds the 32 MiB limit.");
}

// "x:row" gives "row". Without a colon, find() returns npos, and npos + 1 wraps to 0, so "row"
// stays whole.
std::string_view local_name(std::string_view name) {
  return name.substr(name.find(':') + 1);
}

// Expat holds a pointer to this object for its callbacks, so it must stay where it was built.
class XmlParser {
 public:
  explicit XmlParser(XmlVisitor& visitor) : visitor_(visitor), parser_(XML_ParserCreate(nullptr)) {
    if (!parser_) throw std::bad_alloc();
    XML_SetUserData(parser_.get(), this);
    XML_SetElementHandler(parser_.get(), on_open, on_close);
    XML_SetCharacterDataHandler(parser_.get(), on_characters);
    XML_SetStartDoctypeDeclHandler(parser_.get(), on_doctype);
  }

  // An empty piece ends the document.
  Result<> feed(std::string_view piece) {
    const auto status = XML_Parse(parser_.get(), piece.data(), static_cast<int>(piece.size()), piece.empty());
    if (status == XML_STATUS_OK) return {};
    // A kept failure comes first, as Expat itself would only report that it was stopped; otherwise
    // the XML is malformed.
    return failure_ ? fail(*failure_) : unreadable_workbook();
  }

 private:
  static void on_open(void* data, const char* name, const char** attributes) {
    auto& self = *static_cast<XmlParser*>(data);
    // Depth 128 passes and 129 fails. The visitor is still shown that element, but its own failure
    // would not replace this one.
    if (++self.depth_ > max_depth) self.stop_on_failure(unreadable_workbook());
    self.stop_on_failure(self.visitor_.open(local_name(name), XmlAttributes(attributes)));
  }

  static void on_close(void* data, const char* name) {
    auto& self = *static_cast<XmlParser*>(data);
    --self.depth_;
    self.stop_on_failure(self.visitor_.close(local_name(name)));
  }

  static void on_characters(void* data, const char* piece, int size) {
    static_cast<XmlParser*>(data)->visitor_.characters({piece, static_cast<std::size_t>(size)});
  }

  // The format forbids one, and its entities would expand past every limit.
  static void on_doctype(void* data, const char*, const char*, const char*, int) {
    static_cast<XmlParser*>(data)->stop_on_failure(unreadable_workbook());
  }

  // Keeps the first failure only: Expat may still make a few callbacks after being stopped, such
  // as the close of an empty element.
  void stop_on_failure(const Result<>& step) {
    if (step || failure_) return;
    failure_ = step.error();
    XML_StopParser(parser_.get(), XML_FALSE);
  }

  XmlVisitor& visitor_;
  CHandle<XML_ParserStruct, XML_ParserFree> parser_;
  int depth_ = 0;
  std::optional<Error> failure_;
};

}  // namespace

std::unexpected<Error> unreadable_workbook() {
  return fail("could not read XLSX workbook.");
}

std::optional<std::string_view> XmlAttributes::find(std::string_view name) const {
  for (const auto* const* pair = names_and_values_; *pair; pair += 2) {
    // Names and values alternate up to a null name. Namespace declarations are skipped because
    // "xmlns:r" would otherwise answer a search for "r".
    if (local_name(pair[0]) == name && !std::string_view(pair[0]).starts_with("xmlns")) return pair[1];
  }
  return std::nullopt;
}

WorkbookArchive::WorkbookArchive(zip* archive) : archive_(archive, zip_discard) {}

Result<WorkbookArchive> WorkbookArchive::open(std::string_view bytes) {
  auto* const source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, nullptr);
  if (!source) return unreadable_workbook();
  WorkbookArchive archive(zip_open_from_source(source, ZIP_RDONLY, nullptr));
  if (!archive.archive_) {
    // libzip takes over the source only when opening succeeds, so it is freed here and nowhere
    // else.
    zip_source_free(source);
    return unreadable_workbook();
  }
  TRY(archive.check_declared_sizes());
  return archive;
}

Result<> WorkbookArchive::check_declared_sizes() const {
  auto room = max_expanded_bytes;
  const auto count = static_cast<zip_uint64_t>(zip_get_num_entries(archive_.get(), 0));
  for (zip_uint64_t index = 0; index < count; ++index) {
    zip_stat_t entry;
    if (zip_stat_index(archive_.get(), index, 0, &entry) != 0) return unreadable_workbook();
    // Comparing with the room left, rather than summing, cannot overflow: after 20 MiB, 12 remain,
    // and an entry of 15 is refused.
    if (entry.size > room) return expands_too_far();
    room -= entry.size;
  }
  return {};
}

bool WorkbookArchive::contains(const std::string& path) const {
  return zip_name_locate(archive_.get(), path.c_str(), ZIP_FL_NOCASE) >= 0;
}

Result<> WorkbookArchive::read_xml(const std::string& path, XmlVisitor& visitor) {
  const CHandle<zip_file_t, zip_fclose> entry(zip_fopen(archive_.get(), path.c_str(), ZIP_FL_NOCASE));
  if (!entry) return unreadable_workbook();

  XmlParser parser(visitor);
  std::array<char, 64 * 1024> buffer;
  while (true) {
    const auto count = zip_fread(entry.get(), buffer.data(), buffer.size());
    if (count < 0) return unreadable_workbook();
    const auto size = static_cast<std::size_t>(count);
    // Counted over the archive's lifetime, so reading an entry twice counts it twice.
    inflated_bytes_ += size;
    if (inflated_bytes_ > max_expanded_bytes) return expands_too_far();
    // The empty last read must reach the parser too: it ends the document, and only then does an
    // unclosed element show.
    TRY(parser.feed({buffer.data(), size}));
    if (size == 0) return {};
  }
}

}  // namespace tavix::chat_attachments
