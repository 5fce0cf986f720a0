/*
 * Runs the program against a test issuer and a local server in place of the API host, and follows
 * a ChatGPT connection through sign-in, turns, token refresh, sign-out and removal. A command
 * starts the sign-in, the program asks for a page to be opened, and the issuer approves that
 * address; turns and catalog requests then arrive at the local server. Tests steer that server
 * through its flags and its hold, often while requests are waiting in it. The secrets the issuer
 * has handed out are searched for in whatever the program wrote, streamed or sent to a model.
 */
#include <atomic>
#include <map>

#include <tavix/base/encoding.h>
#include <tavix/testing/issuer.h>
#include <tavix/testing/testing.h>

#include "support/chat_driver.h"

namespace tavix::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr const char* vault_service = "tavix.chatgpt.oauth";

// The catalog and the Responses endpoint. Every reply has the same text, unless it `tells` the token it was
// sent; one to "Take your time" is held.
class Api {
 public:
  // The text is itself a JSON array, so it can stand both as a chat line and as the list that a
  // suggestion is parsed from.
  static constexpr const char* reply = R"(["Hello"])";

  explicit Api(const Certificate& certificate)
      : server([this](const ServedRequest& request, Responder& responder) { serve(request, responder); },
               &certificate) {}

  // Atomic, because a test changes these while the server may be answering requests.
  std::atomic<int> rejections = 0;
  std::atomic<bool> holds_catalog = false;
  std::atomic<bool> tells = false;
  Hold hold;
  // Declared last, so that the flags and the hold used by its handler are built before it and
  // destroyed after it.
  HttpServer server;

 private:
  void serve(const ServedRequest& request, Responder& responder) {
    // Counted before the target is looked at, so a catalog request uses up a rejection just as a
    // turn does.
    if (rejections > 0) {
      --rejections;
      return responder.send(401, "{}");
    }
    if (request.target == "/v1/models") {
      // The same hold as for slow replies, so a test can wait for a catalog request and a stream
      // together.
      if (holds_catalog) hold.stand(responder.stopping());
      return responder.send(200,
                            R"({"models":[{"slug":"large","display_name":"Large","visibility":"list"}]})");
    }
    const auto emit = [&](const json::Value& event) { responder.write("data: " + event.dump() + "\n\n"); };
    const auto delta = [&](std::string_view text) {
      emit(json::Object{{"type", "response.output_text.delta"}, {"delta", text}});
    };
    responder.begin(200, {{"Content-Type", "text/event-stream"}});
    // Seven characters, "Bearer " with its space, are cut off to leave the bare token.
    const std::string said = tells ? "Your token is " + request.header("Authorization").substr(7) : reply;
    // A token cut between two pieces.
    delta(std::string_view(said).substr(0, 20));
    // "Your token is " has 14 characters, so the first piece ends six characters into the token.
    // The usual reply has nine and goes out whole, as a single delta.
    if (said.size() > 20) delta(std::string_view(said).substr(20));
    // Stands after the text and before the completion, so a test that has seen the delta knows the
    // stream is still open.
    if (request.body.contains("Take your time")) hold.stand(responder.stopping());
    auto completed = parse_json(
        R"({"type":"response.completed","response":{"status":"completed","output":[{"type":"message",)"
        R"("role":"assistant","content":[{"type":"output_text","text":""}]}]}})");
    // These are copies, so the text is set in the innermost one and each is then put back into the
    // one around it; changing `message` alone would leave `completed` with its empty text.
    auto message = completed["response"]["output"].at(0);
    message.set("content", json::Array{json::Object{{"type", "output_text"}, {"text", said}}});
    auto response = completed["response"];
    response.set("output", json::Array{message});
    completed.set("response", response);
    emit(completed);
  }
};

class ChatGpt : public testing::Test {
 protected:
  DriverOptions options() const {
    DriverOptions made{.settings = {{"chatgpt_issuer", Issuer::url}, {"openai_api_base", Issuer::api_base}},
                       .network = issuer.network()};
    // Connections meant for the API host are led to the local server, while the program keeps
    // using the host's usual name.
    made.network.connect_to.push_back(api.server.standing_in_for(Issuer::api_host));
    return made;
  }

  // Gives the attempt's id. The first call makes the connection.
  json::Value begin_sign_in() {
    // `id` is null the first time. The provider id from the reply is kept, so later sign-ins renew
    // that connection instead of making another.
    const auto started = driver.ok("chat_chatgpt_sign_in", {{"id", id}, {"planConsent", false}});
    id = started["providerId"];
    authorize_url = driver.next_event("driver://open")["url"].string_or();
    return started["attemptId"];
  }

  json::Value status(const json::Value& attempt) {
    return driver.ok("chat_chatgpt_sign_in_status", {{"attemptId", attempt}});
  }

  json::Value sign_in() {
    const auto attempt = begin_sign_in();
    issuer.approve(authorize_url);
    // The approval is handled in the background, so the status is polled until it is no longer
    // pending, whether it ended well or not.
    EXPECT_TRUE(eventually([&] { return status(attempt)["status"] != "pending"; }));
    return status(attempt);
  }

  // Signs in, and makes the connection the one that turns use.
  void connect() {
    ASSERT_EQ(sign_in().dump(), R"({"error":null,"status":"ready"})");
    driver.ok("chat_provider_set_default", {{"id", id}});
  }

  // Asks for the list anew on each call, and gives null once the connection is removed.
  json::Value provider() {
    const auto providers = driver.ok("chat_providers_list");
    for (const auto& listed : providers.elements()) {
      if (listed["id"] == id) return listed;
    }
    return nullptr;
  }

  Result<json::Value> allow_routines(bool allowed) {
    return driver.call("chat_chatgpt_background_set", {{"id", id}, {"allowed", allowed}});
  }
  Result<json::Value> sign_out() { return driver.call("chat_chatgpt_sign_out", {{"id", id}}); }
  std::string refusal_of_a_turn() {
    return error_of(driver.call("chat_send", {{"threadId", thread}, {"content", "Hi"}}));
  }
  // Parsed from the file each time, so it shows the entries as they are at that moment.
  json::Value keyring() const { return parse_json(read_file(driver.credential_file())); }

  // The order of these members matters: the server needs the issuer's certificate, options() reads
  // the issuer and the server, and the driver is started with those options before a bot and a
  // thread can be made in it.
  Issuer issuer;
  Api api{issuer.certificate()};
  ChatDriver chat{options()};
  Driver& driver = chat.driver;
  const std::string bot = chat.new_bot();
  const std::string thread = chat.new_thread(bot);
  json::Value id;
  std::string authorize_url;
};

// A connection's life, walked in steps so that each test checks one of them: signed in, two turns after a
// restart, the second of them on a refreshed token, a suggestion, a sign-out, and a new sign-in that is
// then removed.
class ConnectionLife : public ChatGpt {
 protected:
  // Gives the first turn's request.
  ServedRequest to_the_turns() {
    connect();
    // The restart drops the token held in memory, so the first turn has to use the one from the
    // keyring.
    driver.restart();
    chat.ask(thread, "Hi");
    // Taken before the second turn, whose requests will then be the last ones.
    const auto first = api.server.requests().back();
    // One rejection hits the first request of "Again" and is then used up, so the retry is served.
    api.rejections = 1;
    chat.ask(thread, "Again");
    return first;
  }
  std::string suggestion() {
    const json::Object draft{
        {"field", "message"}, {"draft", ""}, {"context", nullptr}, {"botId", bot}, {"threadId", thread}};
    return driver.ok("draft_suggestions", {{"request", draft}}).dump();
  }
  json::Value to_the_sign_out() {
    to_the_turns();
    suggestion();
    return must(sign_out());
  }
  void to_the_removal() {
    to_the_sign_out();
    // Signs in again under the same id, so the removal has fresh tokens to revoke.
    connect();
    chat.ask(thread, "Back");
    driver.ok("chat_provider_remove", {{"id", id}});
  }
};

TEST_F(ConnectionLife, ASignInMakesAConnectionWithTheAccountsModels) {
  connect();
  // The program's name for a model carries the connection's id; the request sent to the service
  // has only the last part, "large".
  const auto model = "chatgpt:" + id.string_or() + ":large";
  EXPECT_EQ(provider()["modelNames"], (json::Object{{model, "Large"}}));
  EXPECT_EQ(provider()["chatgpt"].dump(),
            R"({"backgroundAllowed":false,"email":"ada@example.com","planAuthorized":true,"signedIn":true})");
}

TEST_F(ConnectionLife, ATurnAfterARestartCarriesTheIssuersToken) {
  const auto first = to_the_turns();
  EXPECT_EQ(first.target, "/v1/responses");
  EXPECT_EQ(parse_json(first.body)["model"], "large");
  // std::size counts the literal's closing zero, which gives 7, just the length of "Bearer " with
  // its space.
  EXPECT_THAT(issuer.secrets(), Contains(first.header("Authorization").substr(std::size("Bearer"))));
}

TEST_F(ConnectionLife, ARejectedTokenIsRefreshedAndTheTurnGoesOn) {
  const auto first = to_the_turns();
  // The last request is the retry, so a different header means that a new token was fetched for
  // it.
  EXPECT_NE(api.server.requests().back().header("Authorization"), first.header("Authorization"));
  // The rejection leaves no line of its own, and "Again" appears once although it was sent twice.
  EXPECT_THAT(chat.lines(thread), ElementsAre("Hi", Api::reply, "Again", Api::reply));
}

TEST_F(ConnectionLife, ASuggestionGoesThroughTheConnection) {
  to_the_turns();
  EXPECT_EQ(suggestion(), Api::reply);
}

TEST_F(ConnectionLife, ASignOutRevokesTheTokensAndTurnsAreRefused) {
  EXPECT_EQ(to_the_sign_out()["revocationConfirmed"], true);
  EXPECT_EQ(issuer.requests("/revoke").size(), 1);
  EXPECT_EQ(provider()["chatgpt"]["signedIn"], false);
  EXPECT_EQ(refusal_of_a_turn(), "Sign in to ChatGPT again.");
}

TEST_F(ConnectionLife, ARemovedConnectionIsRevokedAndLeavesNothingInTheKeyring) {
  to_the_removal();
  EXPECT_EQ(provider(), nullptr);
  // One from the sign-out and one from the removal that followed the second sign-in.
  EXPECT_EQ(issuer.requests("/revoke").size(), 2);
  EXPECT_THAT(keyring()[vault_service].members(), IsEmpty());
}

TEST_F(ConnectionLife, NoTokenReachesTheLogOrTheDataFolder) {
  to_the_removal();
  // Quitting first lets the program finish writing, so the log and the folder are complete when
  // they are read.
  driver.quit();
  auto written = driver.log();
  for (const auto& file : std::filesystem::recursive_directory_iterator(driver.data_folder())) {
    if (file.is_regular_file()) written += read_file(file.path());
  }
  // Proves that the search covers the conversation; with nothing collected, the loop below would
  // pass for no reason.
  ASSERT_TRUE(written.contains("Again"));
  for (const auto& secret : issuer.secrets()) EXPECT_FALSE(written.contains(secret)) << secret;
}

TEST_F(ChatGpt, KeepsNoTokenThatTheServiceRepeats) {
  connect();
  api.tells = true;
  chat.ask(thread, "Hi");
  EXPECT_THAT(chat.lines(thread), ElementsAre("Hi", "Your token is ***"));
  std::string streamed;
  for (const auto& delta : driver.payloads("chat://delta")) streamed += delta["text"].string_or();
  // The token arrives cut in two, so hiding it in the finished line is not enough: the deltas
  // joined together must not contain its first six characters either.
  EXPECT_EQ(streamed, "Your token is ***");
  driver.quit();
  const auto traces = driver.traces();
  for (const auto& secret : issuer.secrets()) EXPECT_FALSE(traces.contains(secret)) << secret;
}

// After a restart, with the keyless scripted model as the default and no saved server, nothing reads a key
// before the first turn: yet a tool that prints every key kept and the program's own secrets tells none of
// them to the model, the events, the log or chat.db.
TEST_F(ChatGpt, KnowsEveryKeptSecretBeforeTheFirstTurnOfARestart) {
  const std::string provider_key = "sk-other-provider-5d81c3e2", e2b_key = "e2b_4f19a6c07b3e";
  const std::string github_token = "ghp_Own7environment0Token", openai_key = "sk-proj-Own7environment1Key";
  // Signs in without making the connection the default, so the scripted model goes on answering
  // the turns.
  ASSERT_EQ(sign_in().dump(), R"({"error":null,"status":"ready"})");
  driver.ok("chat_provider_save", {{"id", ""},
                                   {"name", "Other"},
                                   {"baseUrl", "https://other.example/v1"},
                                   {"apiKey", provider_key},
                                   {"models", json::Array{"other"}}});
  driver.ok("chat_e2b_key_set", {{"apiKey", e2b_key}});
  // The sign-in as the keyring keeps it, in its pieces.
  std::map<int, std::string> pieces;
  const auto vault = keyring()[vault_service];
  for (const auto& [entry, piece] : vault.members()) {
    // The number after "-part-", six characters long, gives the place of a piece. As an integer
    // key it sorts 2 before 10, which text would not.
    if (const auto at = entry.rfind("-part-"); at != std::string::npos)
      pieces[std::stoi(entry.substr(at + 6))] = must(decode_base64(piece.string_or()));
  }
  std::string sign_in_kept;
  for (const auto& [index, piece] : pieces) sign_in_kept += piece;
  std::vector<std::string> kept = {provider_key, e2b_key, github_token, openai_key};
  for (const auto& secret : issuer.secrets()) {
    // Takes only those of the issuer's secrets that are still part of the saved sign-in.
    if (sign_in_kept.contains(secret)) kept.push_back(secret);
  }
  ASSERT_GE(kept.size(), 6);  // the access, refresh and ID tokens among them
  std::string printed;
  for (const auto& secret : kept) printed += secret + "\n";
  const auto file = driver.home() / "kept.txt";
  write_file(file, printed);

  // Set before the restart, since the new process gets its environment when it starts.
  driver.options.environment = {{"GITHUB_TOKEN", github_token}, {"OPENAI_API_KEY", openai_key}};
  driver.restart();
  const auto told = chat.ask_with_tool(
      thread, "computer_run",
      json::Object{{"program", "sh"}, {"args", json::Array{"-c", "cat " + file.string() + "; env"}}});
  // The output of `env` keeps the names, with a reference in place of each value, so the model can
  // still tell which variables are set.
  EXPECT_THAT(told, testing::AllOf(testing::HasSubstr("GITHUB_TOKEN=${GITHUB_TOKEN}"),
                                   testing::HasSubstr("OPENAI_API_KEY=${OPENAI_API_KEY}")));
  driver.ok("chat_messages_list", {{"threadId", thread}});
  driver.quit();
  std::string seen = driver.traces();
  // The requests to the model are added to the driver's traces, so a secret is looked for on both
  // sides.
  for (const auto& request : chat.model.requests()) seen += request.dump();
  for (const auto& secret : kept) EXPECT_FALSE(seen.contains(secret)) << secret;
}

TEST_F(ChatGpt, WithdrawingRoutinesStopsOnlyTheScheduledStream) {
  connect();
  must(allow_routines(true));
  chat.send(thread, "Take your time");
  // This thread's reply is a single delta. Once it is taken, the next delta of any thread must be
  // the routine's, and that is how its thread is found below.
  chat.next_event("chat://delta", thread);
  driver.ok("chat_routine_create", {{"botId", bot},
                                    {"name", "Watch"},
                                    {"prompt", "Take your time"},
                                    {"model", ""},
                                    {"intervalSeconds", 1}});
  const auto scheduled = driver.next_event("chat://delta")["threadId"].string_or();

  // Both streams stand in the same hold here, and only the scheduled one is cancelled. The other
  // ends normally as soon as it is released.
  must(allow_routines(false));
  EXPECT_EQ(chat.next_event("chat://error", scheduled)["message"], "Mission cancelled");
  api.hold.release();
  chat.next_event("chat://done", thread);
  EXPECT_EQ(provider()["chatgpt"]["backgroundAllowed"], false);
}

TEST_F(ChatGpt, SigningOutEndsWhatIsUnderWay) {
  connect();
  chat.send(thread, "Take your time");
  api.holds_catalog = true;
  const auto refresh = driver.send("chat_provider_models_refresh", {{"id", id}});
  // Waits for two, the chat's stream and the catalog request, so both are really under way when
  // the sign-out comes.
  api.hold.wait_until_reached(2);
  // A third thing to end: a sign-in that nobody has approved.
  const auto attempt = begin_sign_in();

  must(sign_out());
  EXPECT_EQ(status(attempt)["status"], "cancelled");
  EXPECT_EQ(error_of(driver.await(refresh)),
            "model provider error: ChatGPT request cancelled. Reconnect or start a new turn.");
  EXPECT_EQ(chat.next_event("chat://error", thread)["message"], "Mission cancelled");
}

TEST_F(ChatGpt, ASignInSwitchesRoutinesOffAndCanBeReplacedOrCancelled) {
  connect();
  must(allow_routines(true));
  const auto first = begin_sign_in();
  const auto second = begin_sign_in();
  // Starting the second sign-in is enough to cancel the first.
  EXPECT_EQ(status(first)["status"], "cancelled");
  // The permission given above is withdrawn when a sign-in begins, not only when it succeeds, and
  // cannot be given again while one is pending.
  EXPECT_EQ(provider()["chatgpt"]["backgroundAllowed"], false);
  EXPECT_EQ(error_of(allow_routines(true)), "Finish ChatGPT sign-in before enabling routines.");

  driver.ok("chat_chatgpt_sign_in_cancel", {{"attemptId", second}});
  EXPECT_EQ(status(second)["status"], "cancelled");
  // The cancelled attempts left the earlier sign-in in place, so a turn still goes through.
  chat.ask(thread, "Still there?");

  // One that still waits for the browser must not hold up quitting.
  begin_sign_in();
  driver.quit();
}

TEST_F(ChatGpt, ASignInSaysHowFarItGot) {
  issuer.misbehave(R"({"signer":"stranger"})");
  EXPECT_EQ(sign_in()["error"], "The ChatGPT identity could not be verified.");
  // The failed sign-in has made the connection, but it holds no sign-in.
  EXPECT_EQ(provider()["chatgpt"]["signedIn"], false);

  issuer.misbehave("{}");
  // The first rejection can be met by refreshing the token, as a turn does; the second fails the
  // catalog for good. The sign-in itself stands, and the later refresh of the models finds the
  // counter back at zero.
  api.rejections = 2;
  EXPECT_THAT(sign_in()["error"].string_or(),
              testing::StartsWith("ChatGPT connected, but its models could not"));
  EXPECT_EQ(driver.ok("chat_provider_models_refresh", {{"id", id}}).elements().size(), 1);
  driver.ok("chat_provider_set_default", {{"id", id}});

  // The issuer now answers with the scope "openid" only. That is enough to be signed in, but not
  // to use the plan, so both turns and routines are refused.
  issuer.misbehave(R"({"reply":{"scope":"openid"}})");
  EXPECT_EQ(sign_in()["status"], "ready");
  EXPECT_EQ(refusal_of_a_turn(), "Authorize ChatGPT plan use for this connection in Settings.");
  EXPECT_EQ(error_of(allow_routines(true)),
            "Connect and authorize ChatGPT plan use before enabling routines.");
}

TEST_F(ChatGpt, SigningOutClearsADamagedEntryButNotALockedKeyring) {
  connect();
  // Read before the file is overwritten, because this copy is used to put the entries back.
  auto secrets = keyring();
  write_file(driver.credential_file(), "locked");
  EXPECT_EQ(refusal_of_a_turn(), "Could not access protected credentials.");
  // While the keyring cannot be read, neither sign-out nor removal may claim success; the
  // connection stays and can be signed out later.
  EXPECT_EQ(error_of(sign_out()), "Could not access protected credentials.");
  EXPECT_FALSE(driver.call("chat_provider_remove", {{"id", id}}));

  // Only one piece is spoiled, while the keyring as a whole can be read again. The tokens cannot
  // be put together, so no revocation is confirmed, but the entries are cleared and a new sign-in
  // works.
  secrets.find(vault_service)->as_object()->begin()->second = "a damaged piece";
  write_file(driver.credential_file(), secrets.dump());
  EXPECT_EQ(must(sign_out())["revocationConfirmed"], false);
  EXPECT_THAT(keyring()[vault_service].members(), IsEmpty());
  connect();
}

TEST(ChatGptSettings, WithoutAnIssuerNothingIsMade) {
  Driver driver(
      {.settings = {{"chatgpt_issuer", ""}, {"chatgpt_usage_page", "https://example.com/settings/usage"}}});
  EXPECT_EQ(error_of(driver.call("chat_chatgpt_sign_in", {{"planConsent", false}})),
            "ChatGPT sign-in is not configured in this build.");
  // The refusal comes before a connection is made, so no unusable one is left in the list.
  EXPECT_EQ(driver.ok("chat_providers_list").dump(), "[]");
  // The usage page needs no sign-in: its address comes from the settings alone.
  driver.ok("chat_chatgpt_usage_open");
  EXPECT_EQ(driver.next_event("driver://open")["url"], "https://example.com/settings/usage");
}

}  // namespace
}  // namespace tavix::test
