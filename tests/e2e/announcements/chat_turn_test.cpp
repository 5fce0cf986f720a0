/*
 * Runs one chat turn with an installed team's second member against a scripted model, checking
 * that the team's notes reach the model in the request's second message and that the turn ends in
 * a desktop notification.
 */
#include <tavix/testing/testing.h>

#include "support/chat_driver.h"

namespace tavix {
namespace {

TEST(TeamMembersTurn, ReadsTheTeamsNotesAndEndsInANotification) {
  test::ChatDriver chat;
  const auto member =
      chat.driver.ok("team_install", {{"id", "marketing"}})["members"].at(1)["botId"].string_or();
  test::write_file(chat.driver.data_folder() / "Second Brain/marketing/CRITICAL_FACTS.md", "We sell tea.");

  chat.model.enqueue(test::ScriptedReply::saying("Tea"));
  chat.ask(chat.new_thread(member), "What do we sell?");
  EXPECT_THAT(chat.model.requests().at(0)["messages"].at(1)["content"].string_or(),
              testing::EndsWith(R"({"crew":"We sell tea."})"));
  EXPECT_EQ(chat.driver.next_event("driver://notification"),
            (json::Object{{"title", "tavix"}, {"body", "Mission complete"}}));
}

}  // namespace
}  // namespace tavix
