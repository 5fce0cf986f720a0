/*
 * Runs the client against canned replies, mostly under the host names of Anthropic and Gemini, and
 * checks both the results and the requests that led to them. Each test gives the replies in the
 * order in which the client will ask, so reply and recorded request share an index. A request
 * beyond the last reply gets a 404, which shows up one call too many.
 */
#include <tavix/model_openai/compatible_client.h>
#include <tavix/testing/testing.h>

#include "chunked.h"
#include "compatible/catalog.h"
#include "stand_in.h"

namespace tavix::model_openai {
namespace {

using test::error_of;
using test::must;
using test::parse_json;
using testing::ElementsAre;

constexpr const char* anthropic_host = "api.anthropic.com";
constexpr const char* gemini_host = "generativelanguage.googleapis.com";

CompatibleClient anthropic_client(StandIn& server) {
  return {server.transport(), "https://api.anthropic.com", "key"};
}

CompatibleClient gemini_client(StandIn& server) {
  return {server.transport(), "https://generativelanguage.googleapis.com/v1beta", "key"};
}

TEST(Anthropic, CompletesAndListsModelsPageByPage) {
  // The cursor "a&b" holds a character that would split the query if sent raw, so the second
  // request must carry it as a%26b.
  StandIn server(anthropic_host, {{R"({"data":[{"id":"b"},{"id":"a"}],"has_more":true,"last_id":"a&b"})"},
                                  {R"({"data":[{"id":"a"}],"last_id":"a"})"},
                                  {R"({"choices":[{"message":{"content":"hello"}}]})"}});
  auto client = anthropic_client(server);
  // Pages are joined as they came, neither sorted nor rid of duplicates: b, a from the first and a
  // from the second.
  EXPECT_THAT(must(client.list_models()), ElementsAre("b", "a", "a"));
  EXPECT_EQ(must(client.complete({.model = "a"})).content, "hello");

  const auto requests = server.requests();
  EXPECT_EQ(requests.at(0).target, "/v1/models");
  EXPECT_EQ(requests.at(1).target, "/v1/models?after_id=a%26b");
  EXPECT_EQ(requests.at(1).header("anthropic-version"), "2023-06-01");
  EXPECT_EQ(requests.at(1).header("authorization"), "Bearer key");
  EXPECT_EQ(requests.at(2).target, "/v1/chat/completions");
}

TEST(Anthropic, GivesNoPartialListing) {
  const CannedReply first_page{R"({"data":[{"id":"a"}],"has_more":true,"last_id":"a"})"};
  // Each second page follows a good first one, so an error here means that model "a", already
  // received, is dropped. Serving the first page twice repeats its cursor, which would otherwise
  // page forever.
  const std::pair<CannedReply, std::string> cases[] = {
      {first_page, "model catalog repeated a page cursor"},
      {{R"({"data":[],"has_more":true})"}, "model catalog omitted the next page cursor"},
      {{R"({"data":[{}]})"}, "error decoding response body"},
      {{"secret", 503}, "models request failed: HTTP 503"},
  };
  for (const auto& [second_page, error] : cases) {
    StandIn server(anthropic_host, {first_page, second_page});
    // The comparison is exact, so it also shows that the body of the 503 reply stays out of the
    // message.
    EXPECT_EQ(error_of(anthropic_client(server).list_models()), "invalid provider response: " + error);
  }
}

TEST(OtherProviders, AreAskedForOnePageOnly) {
  StandIn server("models.test", {{R"({"data":[{"id":"a"}],"has_more":true})"}});
  EXPECT_THAT(must(CompatibleClient(server.transport(), "https://models.test", "").list_models()),
              ElementsAre("a"));
}

TEST(Gemini, ListsItsChatModelsThroughTheNativeCatalog) {
  StandIn server(gemini_host, {{R"({"nextPageToken":"next"})"}, {R"({"nextPageToken":"","models":[
    {"name":"models/pro","supportedGenerationMethods":["countTokens","generateContent"]},
    {"name":"models/live","supportedGenerationMethods":["bidiGenerateContent"]},
    {"name":"models/bare"},
    {"name":"tuned/mine","supportedGenerationMethods":["generateContent"]}]})"}});
  // "live" lacks generateContent and "bare" names no methods, so both drop out. Only the "models/"
  // prefix is cut, hence "tuned/mine" stays whole.
  EXPECT_THAT(must(gemini_client(server).list_models()), ElementsAre("pro", "tuned/mine"));

  const auto second = server.requests().at(1);
  EXPECT_EQ(second.target, "/v1beta/models?pageToken=next");
  EXPECT_EQ(second.header("x-goog-api-key"), "key");
  EXPECT_EQ(second.header("authorization"), "");
}

TEST(Gemini, ListsFromTheNativeBaseHoweverOftenTheCompatiblePathEndsIt) {
  // Both "/openai" endings must go before "/models" is added; cutting just one would leave
  // /v1beta/openai/models.
  EXPECT_EQ(catalog_request(ProviderKind::Gemini, "https://gemini.test/v1beta/openai/openai", "key", "").url,
            "https://gemini.test/v1beta/models");
}

TEST(Gemini, GetsItsThoughtSignatureBack) {
  // Compared with dump() at the end, so it must stay in compact form, without spaces.
  const std::string extras = R"({"google":{"thought_signature":"sig"}})";
  StandIn server(
      gemini_host,
      {{events({R"({"choices":[{"delta":{"tool_calls":[{"id":"a","extra_content":)" + extras + "}]}}]}"})}});
  auto client = gemini_client(server);

  const auto reply = must(client.complete_streaming({.model = "models/pro"}, TextRecorder{}));
  // The replies have run out and this call meets a 404; its result is ignored because only the
  // request it sends matters.
  client.complete({.model = "models/pro", .messages = {core::ModelMessage::assistant("", reply.tool_calls)}})
      .ignore();

  const auto second = server.requests().at(1);
  EXPECT_EQ(second.target, "/v1beta/openai/chat/completions");
  EXPECT_EQ(parse_json(second.body)["messages"].at(0)["tool_calls"].at(0)["extra_content"].dump(), extras);
}

TEST(Gemini, IsNotFollowedToAnotherAddress) {
  const CannedReply redirect{"", 307, {{"Location", "/elsewhere"}}};
  // One redirect for each of the two calls below, both of which must report the 307 itself.
  StandIn server(gemini_host, {redirect, redirect});
  EXPECT_EQ(error_of(gemini_client(server).list_models()),
            "invalid provider response: models request failed: HTTP 307");
  EXPECT_EQ(error_of(gemini_client(server).complete({})), "model provider error: HTTP 307: ");
}

}  // namespace
}  // namespace tavix::model_openai
