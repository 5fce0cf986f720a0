/*
 * Tests the reading of a model's reply on its own, then whole suggestion runs against a scripted
 * model. The fixture saves a provider whose address is that model's, so a run goes through the
 * connector and the request that arrives can be examined. Refusals are checked by their error text
 * and by the absence of any request. The time limit is tested by moving the fixture's clock, so no
 * test waits for real seconds.
 */
#include "suggestions/draft_suggestions.h"

#include <future>

#include <tavix/net/http.h>

#include "chat/model_connector.h"
#include "chat_store/messages.h"
#include "chat_store/providers.h"
#include "chat_store/settings.h"
#include "chat_store/testing/store_fixture.h"
#include "chat_store/threads.h"
#include "support/scripted_model.h"

namespace tavix::suggestions {
namespace {

using test::error_of;
using test::must;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

TEST(ParseSuggestions, KeepsTheFirstThreeUsableTexts) {
  // "é" takes two bytes in UTF-8, so this text has 500 characters in 1000 bytes. The last case
  // keeps it and drops the same text with one "x" more, so the limit is 500 characters, not bytes.
  std::string longest;
  for (int index = 0; index < 500; ++index) longest += "é";
  // In the fourth case " a " is trimmed to "a", the second "a" is then a duplicate, "" is dropped,
  // and "d" would be the fourth text.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"[]", {}},
      {" ```json\n[\"a\", \"b\"]\n```\n", {"a", "b"}},
      {"```[\"a\"]```", {"a"}},
      {R"([" a ", "a", "", "b", "c", "d"])", {"a", "b", "c"}},
      {fmt::format(R"(["{0}x", "{0}"])", longest), {longest}},
  };
  for (const auto& [reply, kept] : cases) EXPECT_EQ(must(parse_suggestions(reply)), kept) << reply;

  // An unclosed fence, a lone fence, an object, an array of numbers and words before the array are
  // errors. An empty array is not: above, it gives an empty list.
  for (const auto* reply : {"```json\n[\"a\"]", "```", "{}", "[1]", "Sure: [\"a\"]"}) {
    EXPECT_EQ(error_of(parse_suggestions(reply)), "Invalid suggestions.") << reply;
  }
}

class Suggestions : public test::StoreFixture {
 protected:
  // This body runs after the members below are initialised, so the bot that names the model "own"
  // is created before the provider that offers it.
  Suggestions() {
    must(store->providers().save_provider(
        {.name = "Local", .base_url = model.base_url(), .api_key = "key", .models = {"own", "usual"}}));
  }

  Result<std::vector<std::string>> suggest(const SuggestionRequest& request) {
    return run_draft_suggestions(*store, models, request);
  }
  // Reads the latest request: message 0 holds the instruction, message 1 the draft and its
  // surroundings as JSON text.
  json::Value sent(std::size_t message) const {
    return model.requests().back()["messages"].at(message)["content"];
  }

  test::ScriptedModel model;
  const net::HttpClient http{{}, {}};
  Workers workers;
  chat::AbsentTurnPlugs absent_plugs;
  const chat::TurnPlugs plugs = absent_plugs.plugs();
  const KnownSecrets secrets;
  // Built from the members above it. Members are initialised in the order of their declaration, so
  // this one must stay below them.
  const chat::ModelConnector models{http, clock, workers, plugs, secrets};
  // The role is one character longer than the 1600 that the test below expects to be sent.
  const Bot bot = must(store->bots().create_bot(
      {.name = "Ada", .model = "own", .setup = {.role = std::string(1601, 'r'), .duties = "Edit"}}));
  const std::string thread = must(store->threads().create_thread(bot.id, "")).id;
};

TEST_F(Suggestions, OnlyANextMessageDrawsOnTheBotAndItsConversation) {
  // The default differs from the bot's own model, so the model named in each request shows which
  // of the two was chosen.
  must(store->settings().set_setting(setting::model_default, "usual"));
  must(store->messages().append_message(thread, MessageRole::User, "Hi"));
  must(store->messages().append_message(thread, MessageRole::Assistant, "Hello"));
  model.answer_by([](const json::Value&) { return test::ScriptedReply::saying(R"(["One"])"); });

  // A model of only white space counts as none given, so the choice falls to the bot's model and
  // not to " ".
  EXPECT_THAT(must(suggest({.field = SuggestionField::Message,
                            .draft = " so ",
                            .bot_id = bot.id,
                            .thread_id = thread,
                            .model = " "})),
              ElementsAre("One"));
  EXPECT_EQ(model.requests().back()["model"], "own");
  // The role arrives cut to 1600 characters, while the draft keeps its outer spaces. The history
  // runs from the oldest message to the newest.
  EXPECT_EQ(sent(1), R"({"agent":{"duties":"Edit","name":"Ada","role":")" + std::string(1600, 'r') +
                         R"("},"context":null,"draft":" so ",)"
                         R"("history":[{"role":"user","text":"Hi"},{"role":"assistant","text":"Hello"}]})");

  // No bot has the id "gone", yet the run succeeds: for a name, the bot and the thread are not
  // looked up. The agent is null, the history is empty and the default model answers.
  must(suggest(
      {.field = SuggestionField::Name, .context = json::Array{1}, .bot_id = "gone", .thread_id = thread}));
  EXPECT_EQ(model.requests().back()["model"], "usual");
  EXPECT_THAT(sent(0).string_or(), StartsWith("Suggest short names for the agent. Return only a JSON array"));
  EXPECT_EQ(sent(1), R"({"agent":null,"context":[1],"draft":"","history":[]})");

  // Runs every field, so a field without a usable instruction would show here. Message is asked
  // without a bot or thread, which is accepted too.
  for (const auto& field : enum_names(SuggestionField()))
    EXPECT_TRUE(suggest({.field = field.value})) << field.name;
}

TEST_F(Suggestions, ARequestThatIsRefusedReachesNoModel) {
  const auto stranger = must(store->bots().create_bot({.name = "Bo"}));
  // A context is measured as JSON, where the quotes count: 47,998 characters make 48,000 and pass,
  // 47,999 make 48,001 and fail. The third case sits on both limits and gets as far as the choice
  // of a model. In the last, the bot has no model either, but the wrong conversation is what gets
  // reported.
  const std::pair<SuggestionRequest, std::string> cases[] = {
      {{.draft = std::string(32'769, 'x')}, "Suggestion context is too long."},
      {{.context = std::string(47'999, 'x')}, "Suggestion context is too long."},
      {{.draft = std::string(32'768, 'x'), .context = std::string(47'998, 'x')},
       "Connect an AI model for suggestions."},
      {{.field = SuggestionField::Message, .bot_id = stranger.id},
       "no model configured; set a default model in settings"},
      {{.field = SuggestionField::Message, .bot_id = stranger.id, .thread_id = thread},
       "Conversation does not belong to this agent."},
  };
  for (const auto& [request, error] : cases) EXPECT_EQ(error_of(suggest(request)), error);
  EXPECT_THAT(model.requests(), IsEmpty());
}

TEST_F(Suggestions, ASlowModelIsGivenUp) {
  const auto hold = std::make_shared<test::Hold>();
  model.enqueue({.chunks = {"[]"}, .hold = hold});
  // The call blocks until it has an answer or gives up, so it needs a thread of its own while this
  // one moves the clock.
  auto answer = std::async(std::launch::async, [&] { return suggest({.model = "own"}); });
  hold->wait_until_reached();
  // The clock may move only once the run is waiting on it. Moved earlier, the 20 seconds could
  // pass before the wait began, and the run would go on waiting.
  clock.wait_for_sleepers();
  clock.advance(20s);
  EXPECT_EQ(error_of(answer.get()), "Suggestions timed out.");
}

}  // namespace
}  // namespace tavix::suggestions
