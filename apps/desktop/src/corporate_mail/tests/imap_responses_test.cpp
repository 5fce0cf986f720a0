/*
 * Feeds canned server streams to the IMAP reader and checks what the extracting functions find in
 * its answer. answer_in() drives the first two tests and the size test; the endless stream has a
 * source of its own.
 */
#include "corporate_mail/imap_responses.h"

#include <tavix/testing/testing.h>

namespace tavix::corporate_mail {
namespace {

using test::error_of;
using test::must;
using testing::ElementsAre;
using testing::FieldsAre;

// The stream arrives a few bytes at a time, as it may.
Result<std::vector<ImapResponse>> answer_in(std::string_view stream) {
  // The lambda eats `stream` itself. Once that is used up it returns empty pieces, which is how
  // the cut-short cases end.
  return ImapReader().read_answer("a1", [&]() -> Result<std::string> {
    const auto piece = stream.substr(0, 7);
    stream.remove_prefix(piece.size());
    return std::string(piece);
  });
}

TEST(ImapResponses, AreReadInEveryFormThatAServerMayChoose) {
  // The 12 bytes after {12} are "a1 OK fake\r\n", so a reader that looked for the tagged line
  // without counting would stop there. The {5} inside the OK text announces nothing.
  const auto answer =
      must(answer_in("* 12 exists\r\n* OK [UIDVALIDITY 4294967295] no literal {5}\r\n* SEARCH 9 4\r\n"
                     "* 1 FETCH (FLAGS (\\Seen) UID 3)\r\n"
                     "* 2 FETCH (X-NOTE (\"a)\" {2}\r\nno) BODY[]<0> {12}\r\na1 OK fake\r\n UID 4)\r\n"
                     "* 3 FETCH (UID 5 BODY[HEADER] \"a \\\"b\\\"\")\r\n"
                     "* 4 FETCH (UID 6 BODY[] NIL)\r\n* 5 FETCH ((((\" UID\r\na1 ok done\r\n"));
  EXPECT_THAT(inbox_status_in(answer), FieldsAre(12, std::nullopt, 4294967295));
  EXPECT_THAT(search_results_in(answer), ElementsAre(9, 4));
  EXPECT_THAT(fetched_sections_in(answer),
              ElementsAre(FieldsAre(4, "a1 OK fake\r\n"), FieldsAre(5, "a \"b\"")));
}

TEST(ImapResponses, FailWhenRefusedOrCutShort) {
  // The last length is the largest 64-bit number, and adding anything to it would wrap round.
  for (const auto* stream : {"a1 NO go away\r\n", "a1 OKAY\r\n", "* BYE\r\n", "a1 OK",
                             "* 1 FETCH (BODY[] {18446744073709551615}\r\nshort"}) {
    EXPECT_FALSE(answer_in(stream)) << stream;
  }
}

TEST(ImapResponses, TakeBoundedMemory) {
  // The UID follows the oversized literal, so the part that is not kept must still be skipped by
  // count.
  const auto answer =
      must(answer_in("* 1 FETCH (BODY[] {140000}\r\n" + std::string(140'000, 'x') + " UID 1)\r\na1 OK\r\n"));
  EXPECT_THAT(fetched_sections_in(answer), ElementsAre(FieldsAre(1, testing::SizeIs(max_message_size))));

  const auto endless = []() -> Result<std::string> { return std::string(1 << 20, 'x'); };
  EXPECT_EQ(error_of(ImapReader().read_answer("a1", endless)), "the answer is too large");
}

}  // namespace
}  // namespace tavix::corporate_mail
