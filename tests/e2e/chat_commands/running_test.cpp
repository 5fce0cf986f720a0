/*
 * Reads the dashboard while a bot's turn is held open and again once it has ended, then checks the
 * answers when no task waits for a decision and no screen can be captured. The hold keeps the turn
 * running for as long as the test needs, so the first reading does not race with the reply.
 */
#include "fixture.h"

namespace tavix::test {
namespace {

using testing::ElementsAre;

using Running = ChatCommands;

TEST_F(Running, ABotIsWorkingUntilItsTurnHasEnded) {
  new_bot("Idle");
  const auto hold = std::make_shared<Hold>();
  model.enqueue({.chunks = {"Thinking"}, .hold = hold});
  send(thread, "Go");
  hold->wait_until_reached();
  // The fixture's own bot comes first and "Idle" second.
  EXPECT_THAT(column(driver.ok("chat_dashboard"), "working"), ElementsAre(true, false));

  hold->release();
  // Releasing only lets the reply go on, so the done event must arrive before the dashboard is
  // read again.
  next_event("chat://done", thread);
  EXPECT_THAT(column(driver.ok("chat_dashboard"), "working"), ElementsAre(false, false));
  EXPECT_EQ(driver.ok("chat_usage")["turns"], 1);
}

TEST_F(Running, ThereIsNothingToDecideOrToCapture) {
  // A well-formed id that matches no task answers false; only a malformed one is refused.
  EXPECT_EQ(driver.ok("chat_decide", {{"taskId", new_id()}, {"approved", true}}), false);
  EXPECT_THAT(refusal("chat_decide", {{"taskId", "abc"}, {"approved", true}}),
              testing::StartsWith("invalid task id: "));
  EXPECT_EQ(refusal("chat_screenshot"), "screen capture is only available on macOS today");
}

}  // namespace
}  // namespace tavix::test
