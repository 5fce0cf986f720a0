#include <tavix/testing/testing.h>

#include "support/driver.h"

namespace tavix {
namespace {

using test::error_of;

TEST(Teams, StayInstalledOverARestartUntilRemoved) {
  test::Driver driver;
  const auto template_entry = driver.ok("team_catalog").at(0);
  const json::Object marketing = {{"id", "marketing"}};
  const auto installed = driver.ok("team_install", marketing);
  EXPECT_TRUE(installed["members"].at(5)["botId"].is_string());

  driver.restart();
  EXPECT_EQ(driver.ok("team_install", marketing), installed);
  EXPECT_EQ(driver.ok("team_catalog").at(0), installed);
  EXPECT_EQ(driver.ok("team_remove", marketing), template_entry);
  EXPECT_EQ(driver.ok("team_catalog").at(0), template_entry);
  EXPECT_EQ(error_of(driver.call("team_install", {{"id", "finance"}})), "Unknown team");
}

TEST(GeneralChannel, ShowsARetriedMessageOnce) {
  test::Driver driver;
  const json::Object message = {{"requestId", "1"}, {"body", " Good morning "}};
  const auto sequence = driver.ok("company_general_send", message);
  EXPECT_EQ(driver.ok("company_general_send", message), sequence);

  const auto messages = driver.ok("company_general_list");
  ASSERT_EQ(messages.elements().size(), 1U);
  EXPECT_EQ(messages.at(0)["sequence"], sequence);
  EXPECT_EQ(messages.at(0)["sender"], "Manager");
  EXPECT_EQ(messages.at(0)["body"], "Good morning");
}

}  // namespace
}  // namespace tavix
