/*
 * Checks how a turn ends: what is stored, which events go out in what order, and when the thread
 * is free again. A test plays the agent or breaks the store, runs a turn to its end, and then
 * compares the messages, the thread's last outcome and the event names. The endings are success,
 * an exception, a reply that cannot be stored, a Stop, and the workers being told to quit.
 */
#include <future>
#include <stdexcept>

#include "turn_fixture.h"

namespace tavix::chat {
namespace {

// The notifier's calls go on the bus, so that their order beside the turn's own events shows.
const ipc::Event<> completed_event{"completed"};
const ipc::Event<> failed_event{"failed"};

class Completion : public TurnFixture, MissionNotifier {
 protected:
  // The notifier is a private base, so only this class itself can turn `this` into one. The test
  // bodies are derived classes and could not.
  Completion() { plugs.notifier = this; }

  void mission_completed() override { events.emit(completed_event); }
  void mission_failed() override { events.emit(failed_event); }
  // Reading the first row is enough, as these tests stay in the fixture's one thread.
  std::string outcome() { return column("SELECT last_outcome FROM threads").at(0); }
};

TEST_F(Completion, EverythingIsStoredAndTheThreadIsFreeBeforeTheFinalEvent) {
  agent = [](const Input& input) {
    const json::Value picture = json::Object{{"__image__", "AAAA"}, {"width", 3}};
    for (int line = 0; line < 20; ++line)
      input.activity_sink({.name = "look", .arguments = line}, {false, picture});
    return core::ExecutionResult{.content = "Seen", .usage = {7, 2}};
  };
  // The checks sit in the listener because after run() they would also hold if the storing came
  // later than the event.
  events.listen("chat://done", [&](std::string_view, std::string_view) {
    EXPECT_THAT(running.thread_ids(), IsEmpty());
    EXPECT_EQ(outcome(), "completed");
    EXPECT_EQ(count("usage WHERE model = 'scripted' AND input_tokens = 7 AND output_tokens = 2"), 1);
  });
  EXPECT_EQ(must(run()), "Seen");

  std::vector<std::string> expected(20, "chat://activity");
  expected.insert(expected.end(), {"chat://done", "completed"});
  EXPECT_EQ(event_names(), expected);
  // Message 0 is the user's and the 20 activities follow it, so 20 is the last activity, with
  // argument 19, and 21 is the reply. The "__image__" entry is left out of the stored output.
  const auto stored = must(store->messages().list_messages(thread.id));
  EXPECT_EQ(stored.at(20).payload, R"({"arguments":19,"output":{"width":3},"success":false,"tool":"look"})");
  EXPECT_EQ(stored.at(21).content, "Seen");
}

TEST_F(Completion, AnAgentThatThrowsFailsItsTurn) {
  agent = [](const Input&) -> AgentResult { throw std::logic_error("a bug"); };
  EXPECT_EQ(run().error().kind(), TurnFailure::Failed);
  EXPECT_THAT(messages(), ElementsAre("Hello", "agent task panicked: a bug (failed)"));
  EXPECT_THAT(event_names(), ElementsAre("chat://error", "failed"));
}

TEST_F(Completion, AReplyThatCannotBeStoredIsAFailure) {
  // The trigger refuses assistant messages only, so the user's message gets in and the turn fails
  // at its reply.
  execute(
      "CREATE TRIGGER full BEFORE INSERT ON messages WHEN new.role = 'assistant' "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  EXPECT_EQ(error_of(run({.attachments = {{"n", "text/plain", "eA=="}}})),
            "The mission result could not be saved.");
  EXPECT_EQ(outcome(), "failed");
  // The user's message is marked as failed here because it carries an attachment. The plain
  // "Hello" of the throwing agent above stays unmarked.
  EXPECT_THAT(messages(), ElementsAre("Hello (failed)"));
  EXPECT_EQ(count("usage"), 0);
  EXPECT_THAT(event_names(), ElementsAre("chat://error", "failed"));
  EXPECT_THAT(running.thread_ids(), IsEmpty());
}

TEST_F(Completion, AStopBeforeTheEndCancelsTheTurnWhateverItGotAndNotifiesNobody) {
  // Whatever the wait that the Stop cut short gave up with, and even when the reply came all the same.
  const std::vector<AgentResult> results{fail("model error: the request was stopped"),
                                         core::ExecutionResult{"Just in time"}};
  for (const auto& result : results) {
    // It lives outside the agent because a future from std::async waits in its destructor. Inside,
    // it would keep the agent from returning while cancel() waits for the turn to end.
    std::future<bool> stopped;
    agent = [&](const Input& input) {
      stopped = std::async(std::launch::async, [&] { return running.cancel(thread.id, test::patience); });
      // The agent returns only once the stop has reached it, or else the turn could end before it
      // was cancelled.
      EXPECT_TRUE(test::eventually([&] { return input.cancel.stop_requested(); }));
      return result;
    };
    EXPECT_EQ(run().error().kind(), TurnFailure::Cancelled);
    EXPECT_TRUE(stopped.get());
    EXPECT_EQ(outcome(), "cancelled");
    EXPECT_EQ(messages().back(), "Mission cancelled (failed)");
  }
  // One error event for each of the two turns, with neither "failed" nor "completed" from the
  // notifier.
  EXPECT_THAT(event_names(), ElementsAre("chat://error", "chat://error"));
}

TEST_F(Completion, QuittingStoresNoOutcome) {
  agent = [&](const Input& input) -> AgentResult {
    // Stopping the workers reaches the same token as a Stop by the user, but the turn ends as
    // interrupted and leaves the thread without an outcome or an error message.
    workers.request_stop();
    EXPECT_TRUE(input.cancel.stop_requested());
    return fail("Mission cancelled");
  };
  EXPECT_EQ(run().error().kind(), TurnFailure::Interrupted);
  EXPECT_EQ(outcome(), "");
  EXPECT_THAT(messages(), ElementsAre("Hello"));
  EXPECT_THAT(event_names(), IsEmpty());
}

}  // namespace
}  // namespace tavix::chat
