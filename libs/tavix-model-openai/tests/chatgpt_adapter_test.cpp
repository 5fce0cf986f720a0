#include <tavix/model_openai/chatgpt_adapter.h>
#include <tavix/testing/testing.h>

#include "chunked.h"
#include "stand_in.h"

namespace tavix::model_openai {
namespace {

using core::ModelError;
using core::ModelMessage;
using test::error_of;
using test::must;
using test::parse_json;
using testing::ElementsAre;

// Hands out one token until it is rejected and then the renewed one. Both are Results, so a test
// can make either step fail, but first must hold a value when a rejection is reported because the
// check dereferences it.
struct FixedTokens final : ChatGptTokenSource {
  Result<std::string, ModelError> access_token() override { return first; }
  Result<std::string, ModelError> access_token_after_rejection(std::string_view token) override {
    EXPECT_EQ(token, *first);
    return renewed;
  }

  Result<std::string, ModelError> first = "old";
  Result<std::string, ModelError> renewed = "new";
};

// Member order matters: the adapter's initializer reads server and tokens, so both have to be
// declared, and thus built, before it.
struct Account {
  explicit Account(std::vector<CannedReply> replies) : server("api.openai.com", std::move(replies)) {}

  // Lists the authorization header of each request in order of arrival, so its size also counts
  // the requests.
  std::vector<std::string> tokens_sent() const {
    std::vector<std::string> headers;
    for (const auto& request : server.requests()) headers.push_back(request.header("authorization"));
    return headers;
  }

  StandIn server;
  std::shared_ptr<FixedTokens> tokens = std::make_shared<FixedTokens>();
  ChatGptAdapter adapter{server.transport(), {.api_base = "https://api.openai.com/v1"}, tokens};
};

// Puts output into the completed event as raw JSON, so callers pass the text of an array. A delta
// with "text" precedes it, which gives streaming calls one piece to hand on.
CannedReply completed(const std::string& output) {
  return {
      events({R"({"type":"response.output_text.delta","delta":"text"})",
              R"({"type":"response.completed","response":{"status":"completed","output":)" + output + "}}"})};
}

// The request ID in this header must reappear in the error text below.
const CannedReply unauthorized{"", 401, {{"x-request-id", "r1"}}};
constexpr std::string_view not_accepted =
    "model provider error: The ChatGPT session was not accepted. Reconnect your account. (HTTP 401, request "
    "r1)";

TEST(ChatGptAdapter, SendsTheReasoningOfAToolStepBack) {
  Account account(
      {completed(R"([{"type":"reasoning","id":"r","encrypted_content":"sealed"},)"
                 R"({"type":"function_call","call_id":"c","name":"a_af63dc4c8601ec8c","arguments":"{ }"}])"),
       completed("[]")});
  core::ModelRequest request{.model = "m", .tools = {{.name = "a"}}};
  TextRecorder text;
  const auto step = must(account.adapter.complete_streaming(request, text));
  EXPECT_THAT(text.pieces, ElementsAre("text"));
  EXPECT_EQ(step.tool_calls.at(0).name, "a");

  // The caller passes back only the tool calls, which hold no reasoning item. The adapter
  // therefore has to remember the first reply and put its reasoning before the call with the same
  // ID.
  request.messages = {ModelMessage::assistant("", step.tool_calls), ModelMessage::tool("c", "done")};
  must(account.adapter.complete_detached(request));

  const auto second = account.server.requests().at(1);
  EXPECT_EQ(second.target, "/v1/responses");
  EXPECT_EQ(second.header("accept"), "text/event-stream");
  // The arguments come back as "{ }" with the space, so the saved item is replayed rather than
  // written anew from the parsed call. The namespace is added, as the reply had none.
  EXPECT_EQ(parse_json(second.body)["input"], parse_json(R"([
    {"type":"reasoning","id":"r","encrypted_content":"sealed"},
    {"type":"function_call","namespace":"tavix","call_id":"c","name":"a_af63dc4c8601ec8c","arguments":"{ }"},
    {"type":"function_call_output","call_id":"c","output":"done"}])"));
}

TEST(ChatGptAdapter, RenewsARejectedTokenOnce) {
  // Three calls use two replies each: the first two succeed with the renewed token, and the third
  // is rejected twice and gives up without a third try.
  Account account(
      {unauthorized, completed("[]"), unauthorized, {R"({"models":[]})"}, unauthorized, unauthorized});
  must(account.adapter.complete({.model = "m"}));
  must(account.adapter.list_models());
  EXPECT_EQ(error_of(account.adapter.complete({.model = "m"})), not_accepted);

  EXPECT_THAT(account.tokens_sent(), ElementsAre("Bearer old", "Bearer new", "Bearer old", "Bearer new",
                                                 "Bearer old", "Bearer new"));
  // The repeated request differs in its token, not in its body.
  EXPECT_EQ(account.server.requests().at(1).body, account.server.requests().at(0).body);
}

TEST(ChatGptAdapter, DoesNotSendAgainWhenDetachedOrWithoutABetterToken) {
  Account account({unauthorized, unauthorized, unauthorized, unauthorized});
  EXPECT_EQ(error_of(account.adapter.complete_detached({.model = "m"})), not_accepted);
  // Renewal that yields the same token or an empty one cannot help, so the first rejection is
  // reported without another request.
  for (const auto* token : {"old", ""}) {
    account.tokens->renewed = token;
    EXPECT_EQ(error_of(account.adapter.complete({.model = "m"})), not_accepted);
  }
  // When renewal itself fails, its own error replaces the message about the rejected session.
  account.tokens->renewed = fail(ModelError::rejected("signed out"));
  EXPECT_EQ(error_of(account.adapter.complete({.model = "m"})), "model request rejected: signed out");
  // Four calls made four requests, so none was sent twice.
  EXPECT_EQ(account.tokens_sent().size(), 4);
}

TEST(ChatGptAdapter, SendsNothingWithoutAModelOrATokenAndFollowsNoRedirect) {
  // One reply is enough for three calls: the redirect ends the first, and the other two fail
  // before anything is sent.
  Account account({{"", 307, {{"Location", "/elsewhere"}}}});
  EXPECT_EQ(error_of(account.adapter.complete({.model = "m"})),
            "model provider error: The ChatGPT request failed. (HTTP 307)");
  EXPECT_EQ(error_of(account.adapter.complete({})), "model request rejected: Choose a ChatGPT model.");
  account.tokens->first = "";
  EXPECT_EQ(error_of(account.adapter.list_models()), "model provider error: Reconnect your ChatGPT account.");
  EXPECT_EQ(account.tokens_sent().size(), 1);
}

TEST(ChatGptAdapter, BoundsTheCatalog) {
  std::string catalog = R"({"models":[{"slug":"a","display_name":"A","visibility":"list"}]})";
  // Trailing spaces keep the JSON valid while they bring the body to exactly 4 MiB, which is
  // accepted. The second reply is one byte longer and is refused.
  catalog.resize(std::size_t{4} << 20, ' ');
  Account account({{catalog}, {catalog + ' '}});
  EXPECT_EQ(must(account.adapter.list_models()).at(0).display_name, "A");
  EXPECT_EQ(error_of(account.adapter.list_models()),
            "model provider error: ChatGPT returned an oversized response.");
}

TEST(ChatGptAdapter, ExplainsFailuresOfTheNetwork) {
  // Under /silent the server never answers; any other path gets the start of an event and then a
  // broken connection.
  const test::HttpServer server([](const test::ServedRequest& request, test::Responder& responder) {
    if (request.target == "/silent/responses") return responder.hang();
    responder.begin(200);
    responder.write("data: {");
    responder.break_off();
  });
  // Only the silent case has a short timeout. The others wait up to test::patience, so a slow
  // machine does not turn their errors into timeouts.
  const std::tuple<std::string, Duration, std::string> cases[] = {
      {"", test::patience, "Could not initialize the ChatGPT connection."},
      {"http://127.0.0.1:1", test::patience, "Could not reach ChatGPT. Check your connection and try again."},
      {server.url("/silent"), 200ms, "The ChatGPT request timed out. Try again."},
      {server.url("/broken"), test::patience, "The ChatGPT stream was interrupted. No tools were executed."},
  };
  const net::HttpClient http;
  SystemClock clock;
  for (const auto& [base, timeout, error] : cases) {
    ChatGptAdapter adapter({.http = http, .clock = clock, .request_timeout = timeout}, {base},
                           std::make_shared<FixedTokens>());
    EXPECT_EQ(error_of(adapter.complete({.model = "m"})), "model provider error: " + error);
  }
}

}  // namespace
}  // namespace tavix::model_openai
