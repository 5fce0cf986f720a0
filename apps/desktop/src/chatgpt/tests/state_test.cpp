/*
 * Tests the gate that admits requests, the record of sign-in attempts, and the rows stored for
 * ChatGPT connections. The gate tests follow a connection's generation through sign-out and
 * sign-in to see which requests and sign-ins still count. The attempt test moves a manual clock,
 * and the row tests read the tables of a test store.
 */
#include "chat_store/providers.h"
#include "chat_store/settings.h"
#include "chat_store/testing/store_fixture.h"
#include "chatgpt/chatgpt_state.h"
#include "chatgpt/connection_rows.h"
#include "chatgpt/sign_in_attempts.h"

namespace tavix::chatgpt {
namespace {

using test::error_of;
using test::must;
using testing::ElementsAre;

class Gate : public testing::Test {
 protected:
  Result<RequestGuard> begin(Purpose purpose = Purpose::Interactive,
                             std::optional<Generation> expected = {}) {
    return state.begin_request("c", std::stop_source(), purpose, expected);
  }

  ChatGptState state;
};

TEST_F(Gate, SigningOutOrInAgainEndsWhatBeganBefore) {
  const auto before = must(state.connection_generation("c"));
  const auto running = must(begin());
  const auto elsewhere = must(state.begin_request("other", std::stop_source(), Purpose::Scheduled, {}));
  std::stop_source finished;
  // The guard is discarded at once, which ends the request. The sign-out below must then leave its
  // stop source alone.
  must(state.begin_request("c", finished, Purpose::Interactive, {}));

  state.sign_out_connection("c", Disconnect::KeepConnection);
  EXPECT_TRUE(running.cancel->stop_requested());
  EXPECT_FALSE(state.check_request(running));
  EXPECT_TRUE(state.check_request(elsewhere));
  EXPECT_FALSE(finished.stop_requested());
  // This sign-in began under the generation before the sign-out, so completing it must not undo
  // the sign-out.
  EXPECT_EQ(error_of(state.complete_connection_sign_in("c", before)), "ChatGPT sign-in was cancelled.");
  EXPECT_EQ(error_of(begin()), "Sign in to ChatGPT again.");

  // The sign-out raised the generation by one, so a sign-in that carries `before + 1` is current.
  must(state.complete_connection_sign_in("c", before + 1));
  EXPECT_EQ(error_of(begin(Purpose::Interactive, before)), "ChatGPT connection changed. Start a new turn.");
  // Signing in opens the connection to interactive requests, while scheduled ones are still
  // refused.
  EXPECT_EQ(error_of(begin(Purpose::Scheduled)), "Scheduled ChatGPT plan use is not enabled.");
  const auto later = must(begin());
  // A second sign-in without a sign-out between also stops what runs under the first.
  must(state.complete_connection_sign_in("c", later.generation));
  EXPECT_TRUE(later.cancel->stop_requested());
}

TEST_F(Gate, ARemovedConnectionNeverComesBack) {
  state.sign_out_connection("c", Disconnect::RemoveConnection);
  // A later sign-out that keeps the connection must not turn the removal back into a plain
  // sign-out.
  state.sign_out_connection("c", Disconnect::KeepConnection);
  EXPECT_FALSE(state.complete_connection_sign_in("c", 2));
  EXPECT_EQ(error_of(state.connection_generation("c")),
            "This ChatGPT connection was removed. Add a new connection.");
  EXPECT_FALSE(begin());
}

TEST(Attempts, TheFirstOutcomeStandsForTenMinutes) {
  test::ManualClock clock;
  SignInAttempts attempts(clock);
  attempts.record_attempt("first", "c");
  clock.advance(599s);
  attempts.record_attempt("second", "c");
  // Recording "second" has already cancelled "first", so this outcome comes too late.
  attempts.finish_attempt("first", {AttemptStatus::Ready});
  EXPECT_EQ(must(attempts.attempt_status("first")).status, AttemptStatus::Cancelled);

  // "first" is now 600 seconds old and is dropped by the next recording. "second" is one second
  // old and on another connection than "third", so it stays pending.
  clock.advance(1s);
  attempts.record_attempt("third", "other");
  EXPECT_EQ(error_of(attempts.attempt_status("first")), "ChatGPT sign-in attempt has expired");
  EXPECT_TRUE(attempts.has_pending_attempt("c"));
}

using Rows = test::StoreFixture;

TEST_F(Rows, NamesAreNotUsedTwiceAndTheApiBaseIsOnlyData) {
  // The quote would break an SQL statement that had the address pasted into its text.
  const std::string api_base = "https://example.com/o'brien/v1";
  const auto first = must(create_chatgpt_connection(*store, api_base));
  const auto second = must(create_chatgpt_connection(*store, api_base));
  EXPECT_EQ(must(store->providers().get_chatgpt_provider(first)).base_url, api_base);
  must(store->providers().remove_provider(second));
  // "ChatGPT 2" was removed, yet its name is not given out again: the new row becomes "ChatGPT 3".
  must(create_chatgpt_connection(*store, api_base));
  EXPECT_THAT(column("SELECT name FROM model_providers ORDER BY created_at"),
              ElementsAre("ChatGPT", "ChatGPT 3"));
}

TEST_F(Rows, OnlyTheFirstCatalogWithAModelSetsTheDefaults) {
  const auto first = must(create_chatgpt_connection(*store, ""));
  const auto second = must(create_chatgpt_connection(*store, ""));
  const model_openai::ChatGptModel catalog[] = {{"z", "Zed"}, {"a", "Ay"}};

  // An empty catalog sets no defaults, so they are still open for `second`. The later catalog of
  // `first` then leaves them as they are.
  must(set_chatgpt_models(*store, first, {}));
  const auto models = must(set_chatgpt_models(*store, second, catalog));
  must(set_chatgpt_models(*store, first, catalog));
  EXPECT_THAT(models, ElementsAre("chatgpt:" + second + ":z", "chatgpt:" + second + ":a"));
  EXPECT_THAT(column("SELECT id FROM model_providers WHERE is_default"), ElementsAre(second));
  // The default is the first model in catalog order, "z", not the first by name.
  EXPECT_EQ(must(store->settings().get_setting(setting::model_default)), models.front());
  EXPECT_EQ(error_of(set_chatgpt_models(*store, "gone", catalog)), "the ChatGPT connection is unavailable");
}

}  // namespace
}  // namespace tavix::chatgpt
