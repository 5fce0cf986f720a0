/*
 * Checks how the running program answers sound, malformed and blocked requests. Each test starts a
 * driver of its own, so no state passes between them. A raw line that is refused is answered under
 * a null id, as no call can be named; a named command is either called, which waits for its
 * answer, or sent, which leaves it pending.
 */
#include <tavix/testing/http_server.h>
#include <tavix/testing/testing.h>

#include "support/driver.h"

namespace tavix {
namespace {

using test::error_of;
using testing::StartsWith;

TEST(Driver, AnswersAndKeepsItsDataPrivate) {
  test::Driver driver;
  EXPECT_EQ(driver.events().front().name, "driver://ready");
  EXPECT_EQ(driver.ok("runtime_health").dump(),
            R"({"mode":"local","origin":null,"rpcReady":true,"version":"0.5.25"})");
  EXPECT_EQ(status(driver.data_folder()).permissions(), std::filesystem::perms::owner_all);
}

TEST(Driver, SurvivesBadInput) {
  test::Driver driver;
  // In turn: no JSON, a byte that is not UTF-8, nesting far too deep, and sound JSON that lacks a
  // request's fields.
  for (const auto& line :
       {std::string("not json"), std::string("\"\xFF\""), std::string(200'000, '['), std::string("{}")}) {
    driver.send_line(line);
    EXPECT_THAT(error_of(driver.await(nullptr)), StartsWith("invalid request: "));
  }
  EXPECT_EQ(error_of(driver.call("no_such_command")), "Command no_such_command not found");
  EXPECT_EQ(error_of(driver.call("chat_threads_list")),
            "command chat_threads_list missing required key botId");
  EXPECT_EQ(
      error_of(driver.call("chat_threads_list", {{"botId", 7}})),
      "invalid args `botId` for command `chat_threads_list`: invalid type: integer `7`, expected a string");
  EXPECT_TRUE(driver.call("runtime_health"));
}

TEST(Driver, AHundredBlockedCommandsDelayNeitherAnotherNorTheQuit) {
  constexpr std::size_t blocked = 100;
  const test::HttpServer silent([](const auto&, test::Responder& responder) { responder.hang(); });
  test::Driver driver;
  for (std::size_t call = 0; call < blocked; ++call) {
    driver.send("chat_provider_connect", {{"name", "Silent"}, {"baseUrl", silent.url()}, {"apiKey", "key"}});
  }
  // Without this wait the next call could be answered before the hundred are really blocked.
  ASSERT_TRUE(test::eventually([&] { return silent.requests().size() == blocked; }));
  EXPECT_TRUE(driver.call("chat_bots_list"));
  driver.quit();
}

}  // namespace
}  // namespace tavix
