#include <tavix/base/line_splitter.h>
#include <tavix/base/text.h>
#include <tavix/base/time.h>
#include <tavix/testing/testing.h>

namespace tavix {
namespace {

using testing::ElementsAre;

TEST(Text, KnowsUnicode) {
  EXPECT_EQ(text::trim("\u00A0\u2003 é \n\u3000"), "é");
  EXPECT_TRUE(text::is_blank("\u2028\t"));
  EXPECT_FALSE(text::is_blank("\u200B"));
  EXPECT_EQ(text::to_lower("ÀΣ I"), "àς i");
  EXPECT_EQ(text::to_upper("straße"), "STRASSE");
  EXPECT_THAT(text::split_whitespace(" a\u00A0bé  c"), ElementsAre("a", "bé", "c"));
  EXPECT_THAT(text::lines("a\r\n\nb\n"), ElementsAre("a", "", "b"));
}

TEST(Text, CutsOnlyBetweenCharacters) {
  EXPECT_EQ(text::count_characters("aé😀"), 3U);
  EXPECT_EQ(text::first_characters("aé😀z", 3), "aé😀");
  EXPECT_EQ(text::first_bytes("aé😀", 6), "aé");
  EXPECT_EQ(text::last_bytes("aé😀", 5), "😀");
}

TEST(Text, ReplacesIllFormedBytes) {
  for (const std::string bytes : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
    EXPECT_FALSE(text::is_valid_utf8(bytes));
    EXPECT_TRUE(text::is_valid_utf8(text::decode_lossy(bytes)));
    // ASCII is checked in runs of eight bytes, so the fault is tried at every place in a run.
    for (std::size_t before = 0; before <= 9; ++before) {
      EXPECT_FALSE(text::is_valid_utf8(std::string(before, 'a') + bytes + "é" + std::string(9, 'b')))
          << before;
      EXPECT_TRUE(text::is_valid_utf8(std::string(before, 'a') + "é😀" + std::string(9, 'b')));
    }
  }
  EXPECT_EQ(text::decode_lossy("a\xE2\x82z\xFF"), "a\uFFFDz\uFFFD");
}

TEST(LineSplitter, GivesTheSameLinesHoweverTheStreamIsChunked) {
  const std::string_view stream = "one\r\n\ntwo é\nrest";
  for (std::size_t size = 1; size <= stream.size(); ++size) {
    LineSplitter splitter;
    std::vector<std::string> lines;
    for (std::size_t offset = 0; offset < stream.size(); offset += size) {
      splitter.feed(stream.substr(offset, size));
      while (const auto line = splitter.next_line()) lines.emplace_back(*line);
    }
    EXPECT_THAT(lines, ElementsAre("one", "", "two é"));
    EXPECT_EQ(splitter.take_rest(), "rest");
  }
}

TEST(Time, ReadsAndWritesRfc3339) {
  const std::pair<const char*, const char*> cases[] = {
      {"2024-02-29T23:30:00-01:00", "2024-03-01T00:30:00Z"},
      {"2024-01-01t00:00:00.5z", "2024-01-01T00:00:00.500Z"},
      {"2024-01-01 00:00:00.000001+00:00", "2024-01-01T00:00:00.000001Z"},
      {"1969-12-31T23:59:59.1234567891Z", "1969-12-31T23:59:59.123456789Z"},
      {"2024-01-01T02:00:00 +02:00 ", "2024-01-01T00:00:00Z"},
      {"2024-01-01T00:00:00 utc", "2024-01-01T00:00:00Z"},
      {"2024-01-01T00:00:00UTC", "2024-01-01T00:00:00Z"},
  };
  for (const auto& [text, written] : cases)
    EXPECT_EQ(format_timestamp(parse_timestamp(text).value()), written);
  for (const auto* text : {"2023-02-29T00:00:00Z", "2024-01-01T24:00:00Z", "2024-01-01T00:00:00",
                           "2024-01-01", "9999-01-01T00:00:00Z", "2024-01-01T00:00:00.Z",
                           "2024-01-01T00:00:00 ", "2024-01-01T00:00:00Z x", "2024-01-01T00:00:00UT"}) {
    EXPECT_FALSE(parse_timestamp(text)) << text;
  }
  EXPECT_EQ(format_date(parse_date("2024-12-31").value() + std::chrono::days(1)), "2025-01-01");
}

}  // namespace
}  // namespace tavix
