#include <tavix/testing/testing.h>

#include "support/chat_driver.h"

namespace tavix {
namespace {

TEST(DraftSuggestions, FollowTheConversationAndLeaveItAsItIs) {
  test::ChatDriver chat;
  const auto bot = chat.new_bot();
  const auto thread = chat.new_thread(bot);
  chat.model.enqueue(test::ScriptedReply::saying("The draft is ready."));
  chat.ask(thread, "Write a draft");

  chat.model.enqueue(test::ScriptedReply::saying(R"(["Shorten it", "Send it"])"));
  const json::Object request{
      {"field", "message"}, {"draft", ""}, {"context", nullptr}, {"botId", bot}, {"threadId", thread}};
  EXPECT_EQ(chat.driver.ok("draft_suggestions", {{"request", request}}).dump(),
            R"(["Shorten it","Send it"])");
  EXPECT_THAT(chat.model.requests().back().dump(), testing::HasSubstr("The draft is ready."));
  EXPECT_THAT(chat.lines(thread), testing::SizeIs(2));
}

}  // namespace
}  // namespace tavix
