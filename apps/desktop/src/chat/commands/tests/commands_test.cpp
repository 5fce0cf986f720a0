// The commands' dealings with what other features plug in or register. The rest is tested through the driver.
#include "chat/commands/commands.h"

#include <tavix/net/http.h>

#include "approval/approval_broker.h"
#include "chat/commands/command_plugs.h"
#include "chat/desktop_registry.h"
#include "chat/model_connector.h"
#include "chat/running_threads.h"
#include "chat_store/testing/store_fixture.h"
#include "chat_store/threads.h"
#include "ipc/command_table.h"

namespace tavix::chat {
namespace {

using test::error_of;
using test::must;
using testing::Return;
using enum ChatGptConnections::SignOut;

// The fixture wraps this in a StrictMock, so a call that a test did not expect fails that test.
struct MockChatGpt : ChatGptConnections {
  MOCK_METHOD(Result<std::optional<ChatGptAccount>>, chatgpt_account_status, (const std::string&),
              (override));
  MOCK_METHOD(Result<bool>, disconnect_chatgpt, (const std::string&, SignOut), (override));
  MOCK_METHOD(Result<std::vector<std::string>>, refresh_chatgpt_models, (const std::string&), (override));
};

// Keeps the bots in the order in which mailboxes were asked for, so that tests can check both the
// number of requests and what each one held.
struct RecordedMailboxes : MailboxProvisioning {
  void start_mailbox_provisioning(const Bot& bot) override { bots.push_back(bot); }

  std::vector<Bot> bots;
};

class Commands : public test::StoreFixture {
 protected:
  Commands() {
    add_bot_commands(table, *store, models, mailboxes, running);
    add_provider_commands(table, *store, models, chatgpt);
    add_approval_commands(table, approvals);
    add_thread_computer_commands(table, *store, desktops);
    execute(
        "INSERT INTO model_providers (id, name, base_url, created_at, auth_kind, background_allowed) "
        "VALUES ('plan', 'ChatGPT', '', '', 'chatgpt', 1)");
  }

  // Goes through the table and parses its answer, so the tests compare the JSON that a caller
  // would get, field names included.
  Result<json::Value> call(std::string_view command, json::Object arguments = {}) {
    return json::parse(TRY(table.invoke(command, std::move(arguments), {})));
  }

  // Members are built in this order and destroyed in reverse. The HTTP client needs the workers'
  // stop token, the connector needs everything declared above it, and the table comes last so that
  // its handlers go before the objects they refer to.
  Workers workers;
  const net::HttpClient http{{}, workers.stopping()};
  AbsentTurnPlugs absent_plugs;
  const TurnPlugs turn_plugs = absent_plugs.plugs();
  const KnownSecrets secrets;
  const ModelConnector models{http, clock, workers, turn_plugs, secrets};
  testing::StrictMock<MockChatGpt> chatgpt;
  RecordedMailboxes mailboxes;
  RunningThreads running;
  approval::ApprovalBroker approvals;
  DesktopRegistry desktops;
  ipc::CommandTable table;
};

// The first listing gets an account and the second an error. Only backgroundAllowed stays the same
// in both, as it comes from the stored row and not from the account.
TEST_F(Commands, AChatGptConnectionShowsItsAccountOrElseAsSignedOut) {
  EXPECT_CALL(chatgpt, chatgpt_account_status("plan"))
      .WillOnce(
          Return(ChatGptAccount{.signed_in = true, .plan_authorized = true, .email = "ada@example.com"}))
      .WillOnce(Return(fail("the keyring is locked")));

  EXPECT_EQ(must(call("chat_providers_list")).at(0)["chatgpt"].dump(),
            R"({"backgroundAllowed":true,"email":"ada@example.com","planAuthorized":true,"signedIn":true})");
  EXPECT_EQ(must(call("chat_providers_list")).at(0)["chatgpt"].dump(),
            R"({"backgroundAllowed":true,"email":null,"planAuthorized":false,"signedIn":false})");
}

TEST_F(Commands, AChatGptConnectionListsItsModelsThroughItsAccount) {
  // The account's list must come back unchanged, with no credentials read for an ordinary provider
  // request.
  EXPECT_CALL(chatgpt, refresh_chatgpt_models("plan"))
      .WillOnce(Return(std::vector<std::string>{"chatgpt:plan:a"}));
  EXPECT_EQ(must(call("chat_provider_models_refresh", {{"id", "plan"}})), json::Array({"chatgpt:plan:a"}));
}

// Takes three attempts. The first ends at KeepConnection, which returns false; the second passes
// it but fails at RemoveConnection; the third passes both, and only then does the row go.
TEST_F(Commands, AChatGptConnectionStaysUntilItIsRevokedAndForgotten) {
  EXPECT_CALL(chatgpt, disconnect_chatgpt("plan", KeepConnection))
      .WillOnce(Return(false))
      .WillRepeatedly(Return(true));
  EXPECT_CALL(chatgpt, disconnect_chatgpt("plan", RemoveConnection))
      .WillOnce(Return(fail("the keyring is locked")))
      .WillOnce(Return(true));

  for (const auto* error : {"remote revocation could not be confirmed", "the keyring is locked"}) {
    EXPECT_THAT(error_of(call("chat_provider_remove", {{"id", "plan"}})), testing::HasSubstr(error));
    // The row must survive each failed attempt, or the person could not try again.
    EXPECT_EQ(count("model_providers"), 1);
  }
  must(call("chat_provider_remove", {{"id", "plan"}}));
  EXPECT_EQ(count("model_providers"), 0);
}

TEST_F(Commands, AMailboxIsAskedForEachTimeThatABotGainsAProfile) {
  const auto bot =
      must(call("chat_bot_create",
                {{"name", "Ada"}, {"model", ""}, {"role", "Editor"}, {"duties", ""}, {"boundaries", ""}}));
  must(call("chat_bot_create_profile", {{"botId", bot["id"]}}));
  // Creating the bot and then asking for its profile lead to one request between them, not two.
  EXPECT_EQ(json::to_value(mailboxes.bots), json::Array({bot}));

  // With the profile cleared, the next call has to make one again, which brings the second
  // request.
  execute("UPDATE bots SET professional_profile = NULL");
  const auto completed = must(call("chat_bot_create_profile", {{"botId", bot["id"]}}));
  EXPECT_EQ(completed["professionalProfile"]["title"], "Editor");
  EXPECT_EQ(json::to_value(mailboxes.bots), json::Array({bot, completed}));
}

// The first round approves by request id and the second rejects by task id, both through the
// argument named taskId. The opposite answer that follows each must return false and leave the
// decision as it was.
TEST_F(Commands, AnApprovalIsDecidedOnceByEitherOfItsIds) {
  for (const bool by_request : {true, false}) {
    const auto task_id = Uuid::random();
    // The broker calls this from within request_and_wait, so both answers are in before the wait
    // ends and no second thread is needed.
    const auto answer_twice = [&](Uuid request_id) {
      const auto id = (by_request ? request_id : task_id).to_string();
      EXPECT_EQ(must(call("chat_decide", {{"taskId", id}, {"approved", by_request}})), true);
      EXPECT_EQ(must(call("chat_decide", {{"taskId", id}, {"approved", !by_request}})), false);
    };
    EXPECT_EQ(must(approvals.request_and_wait(task_id, {}, {}, answer_twice)),
              by_request ? core::ApprovalDecision::Approve : core::ApprovalDecision::Reject);
  }
}

TEST_F(Commands, ALocalDesktopIsShownUntilItIsReleased) {
  const auto bot = must(store->bots().create_bot({.name = "Ada"}));
  const auto thread = must(store->threads().create_thread(bot.id, "")).id;
  // Stands in for a relay; its use count shows whether the registry still holds it.
  const auto relay = std::make_shared<int>();
  desktops.insert(thread, {"/view", relay});
  const json::Object arguments{{"threadId", thread}, {"environment", "vm"}};

  // A desktop is registered, but the thread has not chosen the VM yet, so there is no view.
  EXPECT_EQ(must(call("chat_thread_live_view", arguments)), nullptr);
  must(call("chat_thread_environment_set", arguments));
  EXPECT_EQ(must(call("chat_thread_live_view", arguments)).dump(), R"({"kind":"vm","url":"/view"})");

  must(call("chat_thread_desktop_release", arguments));
  EXPECT_EQ(must(call("chat_thread_live_view", arguments)), nullptr);
  // Only the test's own pointer is left, so the release also dropped the registry's hold.
  EXPECT_EQ(relay.use_count(), 1);
}

}  // namespace
}  // namespace tavix::chat
