/*
 * Checks both functions through tables of input and expected result: the commands made from a
 * BROWSER value, and the sentence for an address that nothing opened.
 */
#include "system/browsers.h"

#include <tavix/testing/testing.h>

namespace tavix::system {
namespace {

using Commands = std::vector<std::vector<std::string>>;

// Has a space, a semicolon and a colon, at which a shell or a split of the list would cut it. Each
// expected command holds it in one piece.
constexpr std::string_view url = "https://example.com/a b?q=1;rm -rf ~";

TEST(BrowserCommands, ReadTheListAsXdgOpenDoes) {
  const std::string given(url);
  // The cases cover empty parts, several programs, the place for the address inside a word and
  // twice in one word, tabs and line breaks as white space, and a percent sign with nothing after
  // it.
  const struct {
    std::string_view browsers;
    Commands commands;
  } cases[] = {
      {"", {}},
      {"::  :", {}},
      {"firefox", {{"firefox", given}}},
      {"/opt/web/browser --new-tab:lynx", {{"/opt/web/browser", "--new-tab", given}, {"lynx", given}}},
      {"xdg-open:w3m", {{"w3m", given}}},
      {"browser --url=%s --title 100%%", {{"browser", "--url=" + given, "--title", "100%"}}},
      {"browser %s%s", {{"browser", given + given}}},
      {"browser\t--private\n%s", {{"browser", "--private", given}}},
      {"browser 50%", {{"browser", "50%", given}}},
  };
  for (const auto& [browsers, commands] : cases)
    EXPECT_EQ(browser_commands(browsers, url), commands) << browsers;
}

TEST(NothingOpens, NamesTheHostAndWhatToSetUp) {
  // The host is named in lower case, without user, port or path. An address without a host gets
  // the shorter sentence, and its scheme alone decides between browser and mail program.
  const struct {
    std::string_view url;
    std::string_view named;
  } cases[] = {
      {"https://Docs.Example.com:8443/guide?x=1", " to docs.example.com. Set a default browser,"},
      {"http://user@[::1]/", " to [::1]. Set a default browser,"},
      {"mailto:Ada@Example.org?subject=Hi", " to example.org. Set a default mail program,"},
      {"MailTo:ada@one.example,bob@two.example", " to one.example. Set a default mail program,"},
      {"mailto:?subject=Hi", " link. Set a default mail program,"},
      {"tvix-other:thing", " link. Set a default browser,"},
  };
  for (const auto& [address, named] : cases) {
    const auto sentence = nothing_opens(address);
    // The start and the end are the same in both forms of the sentence, so the table holds only
    // the part that differs.
    EXPECT_THAT(sentence, testing::StartsWith("Nothing on this computer could open the link")) << address;
    EXPECT_THAT(sentence, testing::HasSubstr(named)) << address;
    EXPECT_THAT(sentence, testing::EndsWith(", and try again.")) << address;
  }
}

}  // namespace
}  // namespace tavix::system
