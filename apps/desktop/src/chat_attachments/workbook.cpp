/*
 * Turns an XLSX archive into lines such as "R1C2: 1200", one per cell under a heading per sheet.
 * Relationship files lead from the archive to the workbook, and from there to its shared strings
 * and sheets. Each XML entry is fed to a visitor: SheetList gathers the sheets, SharedStrings the
 * texts that cells refer to by number, and SheetWriter writes the lines. The shared strings have
 * to be read in full before the first sheet, because the writer looks them up as each cell closes.
 */
#include "chat_attachments/workbook.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include <tavix/base/text.h>

#include "chat_attachments/workbook_archive.h"

namespace tavix::chat_attachments {
namespace {

// The entries that one entry of the archive refers to.
class Relationships final : public XmlVisitor {
 public:
  // The empty path stands for the archive itself.
  static Result<Relationships> of(WorkbookArchive& archive, const std::filesystem::path& entry) {
    Relationships found;
    found.folder_ = entry.parent_path();
    // For "xl/workbook.xml" this is "xl/_rels/workbook.xml.rels", and for the empty path
    // "_rels/.rels". Without such a file both maps stay empty and the lookups find nothing.
    const auto file = (found.folder_ / "_rels" / entry.filename()).string() + ".rels";
    if (archive.contains(file)) TRY(archive.read_xml(file, found));
    return found;
  }

  std::optional<std::string> path_by_id(const std::string& id) const { return look_up(by_id_, id); }
  // By the last word of the relationship's type.
  std::optional<std::string> path_by_type(const std::string& type) const { return look_up(by_type_, type); }

  Result<> open(std::string_view element, const XmlAttributes& attributes) override {
    if (element != "Relationship") return {};
    if (++count_ > max_count) return unreadable_workbook();
    const auto target = attributes.find("Target").value_or("");
    // Only a link that leads out of the archive is that long.
    if (folder_.native().size() + target.size() > max_path_size) return {};

    // From the folder "xl", the target "worksheets/a.xml" gives "xl/worksheets/a.xml" and
    // "../a.xml" gives "a.xml". A target that starts with a slash replaces the folder, then loses
    // the slash, as names in the archive have none.
    const auto path = (folder_ / target).lexically_normal().relative_path().string();
    const auto type = attributes.find("Type").value_or("");
    // Of two relationships with the same key, emplace keeps the first.
    by_id_.emplace(attributes.find("Id").value_or(""), path);
    // A type without a slash is taken whole, since npos + 1 is 0.
    by_type_.emplace(type.substr(type.rfind('/') + 1), path);
    return {};
  }

 private:
  using Paths = std::map<std::string, std::string>;

  // Each path repeats the folder, so without these a few kilobytes could ask for gigabytes.
  static constexpr std::size_t max_count = 20'000;
  static constexpr std::size_t max_path_size = 1024;

  static std::optional<std::string> look_up(const Paths& paths, const std::string& key) {
    const auto entry = paths.find(key);
    return entry == paths.end() ? std::nullopt : std::optional(entry->second);
  }

  std::filesystem::path folder_;
  std::size_t count_ = 0;
  Paths by_id_;
  Paths by_type_;
};

struct SheetList final : XmlVisitor {
  struct Sheet {
    std::string name;
    std::string relationship_id;
  };

  Result<> open(std::string_view element, const XmlAttributes& attributes) override {
    if (element != "sheet") return {};
    const auto name = attributes.find("name");
    const auto id = attributes.find("id");
    if (!name || !id) return unreadable_workbook();
    sheets.push_back({std::string(*name), std::string(*id)});
    return {};
  }

  std::vector<Sheet> sheets;
};

// Gathers what a cell or a shared string holds: its value or its runs of text, but neither its formula
// nor its phonetic guide.
class ValueCollector : public XmlVisitor {
 public:
  Result<> open(std::string_view element, const XmlAttributes&) override {
    if (element == "rPh") in_phonetic_guide_ = true;
    // Set anew at each element, so the text of a formula is not collected, nor a "t" inside a
    // phonetic guide.
    collecting_ = (element == "v" || element == "t") && !in_phonetic_guide_;
    return {};
  }

  void characters(std::string_view piece) override {
    // Appended, since one text can arrive in pieces and a cell can hold several runs.
    if (collecting_) collected_ += piece;
  }

  Result<> close(std::string_view element) override {
    if (element == "rPh") in_phonetic_guide_ = false;
    collecting_ = false;
    return {};
  }

 protected:
  std::string collected_;

 private:
  bool collecting_ = false;
  bool in_phonetic_guide_ = false;
};

// All in one buffer, as there may be millions of them.
class SharedStrings final : public ValueCollector {
 public:
  Result<> close(std::string_view element) override {
    // Texts are kept end to end with only their ends noted: "ab", "" and "c" give 2, 2, 3, so
    // at(2) reads one character from offset 2.
    if (element == "si") ends_.push_back(static_cast<std::uint32_t>(collected_.size()));
    return ValueCollector::close(element);
  }

  // The index may be empty so that a number that failed to parse is refused here together with one
  // out of range.
  Result<std::string> at(std::optional<std::size_t> index) const {
    if (!index || *index >= ends_.size()) return unreadable_workbook();
    const auto begin = *index == 0 ? 0 : ends_[*index - 1];
    return collected_.substr(begin, ends_[*index] - begin);
  }

 private:
  std::vector<std::uint32_t> ends_;
};

// The shortest digits that mean the same number, without an exponent.
std::string plain_decimal(const std::string& stored) {
  const auto number = text::parse_double(text::trim(stored));
  if (!number) return stored;
  std::array<char, 400> digits;  // the widest double takes 327
  return {digits.data(), std::to_chars(digits.begin(), digits.end(), *number, std::chars_format::fixed).ptr};
}

struct Position {
  std::uint32_t row = 0;
  std::uint32_t column = 0;
};

// "AB12" is row 12, column 28.
Result<Position> parse_position(std::string_view reference) {
  // Three letters reach at most 18,278, so the column cannot overflow.
  constexpr std::size_t max_letters = 3;
  const auto letters = reference.substr(0, reference.find_first_of("0123456789"));
  const auto row = text::parse_integer<std::uint32_t>(reference.substr(letters.size()));
  if (letters.empty() || letters.size() > max_letters || !row) return unreadable_workbook();

  std::uint32_t column = 0;
  for (const char letter : text::to_ascii_lower(letters)) {
    if (letter < 'a' || letter > 'z') return unreadable_workbook();
    column = column * 26 + static_cast<std::uint32_t>(letter - 'a' + 1);
  }
  return Position{*row, column};
}

// Writes the lines of one sheet after another.
class SheetWriter final : public ValueCollector {
 public:
  SheetWriter(const SharedStrings& strings, std::size_t max_size) : strings_(strings), max_size_(max_size) {}

  Result<> begin_sheet(std::string_view name) {
    position_ = {};
    return append(fmt::format("Sheet: {}\n", name));
  }

  // A row or a cell that does not say where it is follows the one before it.
  Result<> open(std::string_view element, const XmlAttributes& attributes) override {
    if (element == "sheetData") in_data_ = true;
    if (in_data_ && element == "row") {
      const auto number = text::parse_integer<std::uint32_t>(attributes.find("r").value_or(""));
      // Also puts the column back to 0, so the row's first cell becomes column 1.
      position_ = {.row = number.value_or(position_.row + 1)};
    } else if (in_data_ && element == "c") {
      ++position_.column;
      // A reference sets the row as well as the column, whatever the row element said.
      if (const auto reference = attributes.find("r")) position_ = TRY(parse_position(*reference));
      cell_type_ = attributes.find("t").value_or("n");
      // Drops the text of the cell before, which the base class would otherwise go on extending.
      collected_.clear();
    }
    return ValueCollector::open(element, attributes);
  }

  Result<> close(std::string_view element) override {
    if (element == "sheetData") in_data_ = false;
    if (in_data_ && element == "c") {
      const auto value = TRY(cell_value());
      TRY(append(fmt::format("R{}C{}: {}\n", position_.row, position_.column, value)));
    }
    return ValueCollector::close(element);
  }

  std::string finish() && { return std::move(lines_); }

 private:
  Result<std::string> cell_value() const {
    // Comes first because an empty shared-string cell has no index and would otherwise fail the
    // whole workbook.
    if (collected_.empty()) return "";
    if (cell_type_ == "s") return strings_.at(text::parse_integer<std::size_t>(text::trim(collected_)));
    if (cell_type_ == "b") return collected_ == "0" || collected_ == "false" ? "false" : "true";
    if (cell_type_ == "n") return plain_decimal(collected_);
    return collected_;
  }

  Result<> append(std::string_view line) {
    // The lines never grow past the maximum, so the subtraction cannot wrap. A long shared string
    // counts anew for each cell that uses it.
    if (line.size() > max_size_ - lines_.size())
      return fail("text attachments exceed the 256 KiB total limit.");
    lines_ += line;
    return {};
  }

  const SharedStrings& strings_;
  std::size_t max_size_;
  std::string lines_;
  bool in_data_ = false;
  Position position_;
  std::string cell_type_;
};

}  // namespace

Result<std::string> read_workbook_text(std::string_view xlsx, std::size_t max_size) {
  auto archive = TRY(WorkbookArchive::open(xlsx));
  const auto package = TRY(Relationships::of(archive, {}));
  // A package without this relationship can still be read if its workbook has the usual name.
  const auto workbook_path = package.path_by_type("officeDocument").value_or("xl/workbook.xml");
  const auto parts = TRY(Relationships::of(archive, workbook_path));

  SheetList list;
  TRY(archive.read_xml(workbook_path, list));
  SharedStrings strings;
  const auto strings_path = parts.path_by_type("sharedStrings").value_or("xl/sharedStrings.xml");
  // A workbook may have no shared strings; a cell that refers to one then fails in at().
  if (archive.contains(strings_path)) TRY(archive.read_xml(strings_path, strings));

  SheetWriter writer(strings, max_size);
  for (const auto& sheet : list.sheets) {
    const auto path = parts.path_by_id(sheet.relationship_id);
    if (!path) return unreadable_workbook();
    // Resets the position, which the one writer would otherwise carry over from the sheet before.
    TRY(writer.begin_sheet(sheet.name));
    TRY(archive.read_xml(*path, writer));
  }
  return std::move(writer).finish();
}

}  // namespace tavix::chat_attachments
