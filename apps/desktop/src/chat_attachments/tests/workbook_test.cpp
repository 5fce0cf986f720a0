/*
 * Feeds whole XLSX archives to the reader and compares the exact lines or the error that comes
 * back. One workbook is read from a file; the rest are built here, chiefly by zipping a given
 * sheet with the two entries that lead to it, so that a case can break a single thing.
 */
#include "chat_attachments/workbook.h"

#include <zip.h>

#include <tavix/base/text.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

namespace tavix::chat_attachments {
namespace {

using test::error_of;
using test::must;

constexpr std::size_t room = 256 * 1024;
constexpr std::size_t expansion_limit = 32 * 1024 * 1024;

std::string workbook_with_sheet(const std::string& sheet, int idle_relationships = 0) {
  std::string relationships = R"(<R><Relationship Id="r1" Target="/xl/s.xml"/>)";
  while (idle_relationships-- > 0) relationships += "<Relationship/>";
  relationships += "</R>";
  const std::pair<const char*, std::string_view> entries[] = {
      {"xl/workbook.xml", R"(<workbook><sheets><sheet name="S" r:id="r1"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels", relationships},
      {"xl/s.xml", sheet}};
  const test::TempFolder folder;
  auto* const archive = zip_open((folder / "book").c_str(), ZIP_CREATE, nullptr);
  for (const auto& [name, content] : entries) {
    // libzip reads the buffers only on closing, so the contents have to live until then.
    zip_file_add(archive, name, zip_source_buffer(archive, content.data(), content.size(), 0), 0);
  }
  zip_close(archive);
  return test::read_file(folder / "book");
}

std::string workbook_with_cells(const std::string& rows) {
  return workbook_with_sheet("<x:worksheet><x:sheetData>" + rows + "</x:sheetData></x:worksheet>");
}

TEST(Workbook, ReadsWhatAnotherProgramWrote) {
  const auto xlsx =
      test::read_file(test::source_path("apps/desktop/src/chat_attachments/tests/files/sales.xlsx"));
  EXPECT_EQ(must(read_workbook_text(xlsx, room)),
            "Sheet: Sales & costs\nR1C1: Café <north>\nR1C2: 1200\nR1C3: 0.1\nR2C1: true\nR2C2: 46037\n"
            "R2C3: 2400\nR3C28: bold and plain\nSheet: Hidden\nR1C1: #DIV/0!\n");
}

TEST(Workbook, ReadsCellsWithoutPositionsAndIsNotSizedByThem) {
  const auto xlsx = workbook_with_cells(
      R"(<row><c><v>1.5E-7</v></c><c/><c t="inlineStr"><is><t>a</t><rPh><t>guide</t></rPh></is></c></row>)"
      R"(<row><c t="d"><v>2026-01-15</v></c><c r="XFD1048576" t="b"><v>0</v></c></row>)");
  // XFD is 24 * 676 + 6 * 26 + 4 = 16384. Rows and cells without a position take the next number.
  EXPECT_EQ(must(read_workbook_text(xlsx, room)),
            "Sheet: S\nR1C1: 0.00000015\nR1C2: \nR1C3: a\nR2C1: 2026-01-15\nR1048576C16384: false\n");
  // The first two lines take 9 + 17 = 26 bytes, so the 7 of the empty cell no longer fit into 30.
  EXPECT_EQ(error_of(read_workbook_text(xlsx, 30)), "text attachments exceed the 256 KiB total limit.");
}

TEST(Workbook, RefusesWhatIsBrokenOrHostile) {
  // The 20,000 idle relationships and the real one make 20,001, one above the limit. Shared string
  // 7 has no table to come from.
  const std::string cases[] = {
      "PK\x03\x04",
      workbook_with_sheet("<worksheet><sheetData>"),
      workbook_with_sheet("<worksheet/>", 20'000),
      workbook_with_sheet(R"(<!DOCTYPE a [<!ENTITY b "c">]><a>&b;</a>)"),
      workbook_with_cells(R"(<row><c t="s"><v>7</v></c></row>)"),
      workbook_with_cells(R"(<row><c r="1A"/></row>)"),
  };
  for (const auto& xlsx : cases) {
    EXPECT_EQ(error_of(read_workbook_text(xlsx, room)), "could not read XLSX workbook.");
  }
}

TEST(Workbook, LimitsTheExpandedSizeWhateverTheArchiveDeclares) {
  // With its 7 bytes of tags the sheet has 32 MiB + 100,000 bytes, 0x020186A0, which the archive
  // stores with the lowest byte first.
  const auto honest = workbook_with_sheet("<a>" + std::string(expansion_limit + 99'993, ' ') + "</a>");
  // Declares 16 bytes instead. The length 4 is given because the literal holds zero bytes.
  const auto lying = text::replace_all(honest, "\xA0\x86\x01\x02", {"\x10\0\0\0", 4});
  ASSERT_NE(lying, honest);

  for (const auto& xlsx : {honest, lying}) {
    EXPECT_EQ(error_of(read_workbook_text(xlsx, room)), "expanded XLSX workbook exceeds the 32 MiB limit.");
  }
}

}  // namespace
}  // namespace tavix::chat_attachments
