/*
 * Checks which file an address leads to, and how an import from a local server ends for good,
 * oversized, malformed and unanswered files. Each test walks a table whose second column is either
 * the result or the error message, so that one comparison serves both outcomes.
 */
#include "skill_import/skill_import.h"

#include <tavix/testing/http_server.h>
#include <tavix/testing/testing.h>

namespace tavix {
namespace {

using test::error_of;

TEST(SkillImport, FindsTheFileBehindAnAddress) {
  // The first two cases lose their query and are moved to the raw host, whatever the case of the
  // host's letters. The gist host is not the page host, so its path only gets SKILL.md at the end,
  // as any other folder does.
  const std::pair<const char*, const char*> cases[] = {
      {"https://GitHub.com/o/r/blob/main/x/SKILL.md?plain=1#L1",
       "https://raw.githubusercontent.com/o/r/main/x/SKILL.md"},
      {"http://github.com/o/r/tree/main/a%20b/v1.2",
       "https://raw.githubusercontent.com/o/r/main/a%20b/v1.2/SKILL.md"},
      {"https://gist.github.com/o/r/tree/main", "https://gist.github.com/o/r/tree/main/SKILL.md"},
      {" https://a.test/v1.2/x//?q=1 ", "https://a.test/v1.2/x/SKILL.md?q=1"},
      {"https://a.test", "https://a.test/SKILL.md"},
      {"https://a.test/notes.txt", "https://a.test/notes.txt"},
      {"a.test/x", "a.test/x is not a valid URL"},
      {"ftp://a.test/x", "skill URLs must be http(s)"},
  };
  for (const auto& [address, outcome] : cases) {
    const auto url = skill_file_url(address);
    EXPECT_EQ(url ? url->to_string() : error_of(url), outcome);
  }
}

TEST(SkillImport, TakesOnlyASkillOfModestSize) {
  std::string largest = "---\nname: big\n---\n";
  // Exactly the limit, 524288 bytes: /largest.md just passes, and /larger.md is one byte too long.
  largest.resize(512 * 1024, 'x');
  const test::HttpServer server([&](const test::ServedRequest& request, test::Responder& responder) {
    if (request.target == "/moved.md") return responder.send(302, "", {{"Location", "/largest.md"}});
    if (request.target == "/largest.md") return responder.send(200, largest);
    if (request.target == "/larger.md") return responder.send(200, largest + 'x');
    if (request.target == "/binary.md") return responder.send(200, "---\nname: \xFF\n");
    if (request.target == "/page.md") return responder.send(200, "<html>");
    if (request.target == "/missing.md") return responder.send(404, "");
    // /silent.md falls through to here and gets no response, which makes the fetch itself fail.
    if (request.target != "/endless.md") return;
    responder.begin(200);
    // Ends only when write() fails, so the client has to stop reading at its limit and hang up.
    while (responder.write(largest)) {
    }
  });
  const std::pair<const char*, std::string> cases[] = {
      {"/moved.md", "big"},
      {"/larger.md", "SKILL.md is too large"},
      {"/endless.md", "SKILL.md is too large"},
      {"/binary.md", "SKILL.md is not valid UTF-8"},
      {"/page.md", "the URL is not a SKILL.md (no frontmatter)"},
      {"/missing.md", "fetch failed: HTTP 404 Not Found"},
      {"/silent.md?token=secret", "could not fetch " + server.url("/silent.md: ")},
  };
  const net::HttpClient http;
  for (const auto& [path, outcome] : cases) {
    const auto skill = import_skill_from_url(http, server.url(path));
    // Only the start is compared, since the cause after "could not fetch" varies. The colon right
    // after /silent.md shows that the query with its token was left out of the message.
    EXPECT_THAT(skill ? skill->name : error_of(skill), testing::StartsWith(outcome));
  }
}

}  // namespace
}  // namespace tavix
