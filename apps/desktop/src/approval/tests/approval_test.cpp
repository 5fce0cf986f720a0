/*
 * Checks how the broker pairs questions with decisions, and which calls the gate asks about. An
 * open question blocks its thread, so it is asked through std::async, and the test waits until it
 * is pending before it answers.
 */
#include <future>

#include <tavix/testing/testing.h>

#include "approval/gates.h"

namespace tavix::approval {
namespace {

using enum core::ApprovalDecision;
using test::must;

TEST(ApprovalBroker, EachRequestIsDecidedOnceByEitherOfItsIds) {
  ApprovalBroker broker;
  const auto first_task = Uuid::random();
  // The empty stop token can never be stopped, so only a decision ends these waits.
  const auto ask = [&](Uuid task) { return broker.request_and_wait(task, {.name = "tool"}, {}); };
  auto first = std::async(std::launch::async, ask, first_task);
  auto second = std::async(std::launch::async, ask, Uuid::random());
  // Both requests must be registered before going on. Otherwise the repeated request for
  // `first_task` below could be the one that is accepted, and it would block the test itself.
  ASSERT_TRUE(test::eventually([&] { return broker.pending().size() == 2; }));

  EXPECT_EQ(test::error_of(ask(first_task)), "runtime error: This task already has a pending approval.");
  // A task's id is not a request's id, so this finds nothing and leaves the question open.
  EXPECT_FALSE(broker.resolve_request(first_task, Approve));
  EXPECT_TRUE(broker.resolve(first_task, Reject));
  EXPECT_FALSE(broker.resolve(first_task, Approve));
  // The first request is already decided and so no longer listed, even if its thread has not
  // removed it yet. The entry at 0 is therefore the second one.
  EXPECT_TRUE(broker.resolve_request(broker.pending_requests().at(0).request_id, Approve));

  EXPECT_EQ(must(first.get()), Reject);
  EXPECT_EQ(must(second.get()), Approve);
}

TEST(BrokerGate, AsksOnlyAboutRiskyCallsAndRefusesThemOnceStopped) {
  ApprovalBroker broker;
  std::stop_source stop;
  // With the stop already requested, a question ends at once in Reject instead of blocking. In the
  // table below, Reject thus shows that the gate asked, and Approve that it did not.
  stop.request_stop();
  BrokerGate gate(broker, stop.get_token());

  const std::tuple<std::string, std::string, core::ToolEffect, core::ApprovalDecision> cases[] = {
      {"filesystem.write_file", "", core::ToolEffect::Mutating, Approve},
      {"any.tool", "", core::ToolEffect::Destructive, Reject},
      {"mcp.call_tool", "", core::ToolEffect::Mutating, Reject},
      {"browser.dialog", "accept", core::ToolEffect::Mutating, Reject},
      {"browser.dialog", "dismiss", core::ToolEffect::Mutating, Approve},
  };
  for (const auto& [name, action, effect, expected] : cases) {
    const core::ToolCall call{.name = name, .arguments = json::Object{{"action", action}}};
    EXPECT_EQ(must(gate.request(Uuid::random(), call, {.effect = effect})), expected) << name;
  }
  // Refused questions must not stay behind: each waiter removes its entry on a stop as well.
  EXPECT_THAT(broker.pending(), testing::IsEmpty());
}

// The phone lists the question with what it says of the hidden values that the call sends.
TEST(BrokerGate, KeepsWhatTheQuestionSaysBesideTheCall) {
  ApprovalBroker broker;
  BrokerGate gate(broker, {});
  auto decision = std::async(std::launch::async, [&] {
    // The spec is left at its defaults, since this tool's name alone is enough to make the gate
    // ask.
    return gate.request_sending(Uuid::random(), {.name = "mcp.call_tool"}, {}, "It sends the value of X.");
  });
  ASSERT_TRUE(test::eventually([&] { return !broker.pending().empty(); }));
  EXPECT_EQ(broker.pending_requests().at(0).notice, "It sends the value of X.");
  // Without an answer the asking thread would wait forever, as its gate has a token that never
  // stops.
  broker.resolve_request(broker.pending_requests().at(0).request_id, Reject);
  EXPECT_EQ(must(decision.get()), Reject);
}

}  // namespace
}  // namespace tavix::approval
