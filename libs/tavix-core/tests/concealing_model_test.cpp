#include <tavix/core/concealing_model.h>
#include <tavix/testing/testing.h>

namespace tavix::core {
namespace {

using test::must;

// Streams its fragments, and gives them whole as the reply.
class Fragments final : public ModelClient {
 public:
  explicit Fragments(std::vector<std::string> fragments) : fragments_(std::move(fragments)) {}

  Result<ModelResponse, ModelError> complete(const ModelRequest&) override { return reply(); }
  Result<ModelResponse, ModelError> complete_detached(const ModelRequest&) override { return reply(); }
  Result<ModelResponse, ModelError> complete_streaming(const ModelRequest&, TextCallback on_text) override {
    for (const auto& fragment : fragments_) on_text(fragment);
    return reply();
  }

 private:
  ModelResponse reply() const {
    ModelResponse response;
    for (const auto& fragment : fragments_) response.content += fragment;
    return response;
  }

  std::vector<std::string> fragments_;
};

// A secret that a longer one begins with is not concealed while the longer one may still follow.
TEST(ConcealingModelClient, StreamsNoSecretWhereverTheReplyIsCut) {
  KnownSecrets secrets;
  secrets.learn("sk-0123456789");
  secrets.learn("sk-0123456789-long", "${LONG}");
  const std::string said = "a sk-0123456789-long b sk-0123456789 c";
  for (std::size_t cut = 0; cut <= said.size(); ++cut) {
    ConcealingModelClient client(
        std::make_unique<Fragments>(std::vector{said.substr(0, cut), said.substr(cut)}), secrets);
    std::string streamed;
    const auto reply = client.complete_streaming({}, [&](std::string_view text) { streamed += text; });
    EXPECT_EQ(streamed, "a ${LONG} b *** c") << cut;
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->content, "a ${LONG} b *** c");
  }
}

// Whatever the road that asks a model, the kept secrets are known before its request goes: its reply, and
// the tools that it calls, are concealed of them all.
TEST(ConcealingModelClient, MakesTheKeptSecretsKnownBeforeEachRequest) {
  KnownSecrets secrets;
  int asked = 0;
  secrets.learn_kept_with([&] {
    ++asked;
    secrets.learn("sk-kept-0123456789");
    return false;  // tried again by the next request
  });
  ConcealingModelClient client(std::make_unique<Fragments>(std::vector<std::string>{"a sk-kept-0123456789"}),
                               secrets);
  EXPECT_EQ(must(client.complete({})).content, "a ***");
  EXPECT_EQ(must(client.complete_detached({})).content, "a ***");
  std::string streamed;
  must(client.complete_streaming({}, [&](std::string_view text) { streamed += text; }));
  EXPECT_EQ(streamed, "a ***");
  EXPECT_EQ(asked, 3);
}

// Gives one reply that calls a tool.
class Caller final : public ModelClient {
 public:
  Result<ModelResponse, ModelError> complete(const ModelRequest&) override { return reply(); }
  Result<ModelResponse, ModelError> complete_detached(const ModelRequest&) override { return reply(); }
  Result<ModelResponse, ModelError> complete_streaming(const ModelRequest&, TextCallback) override {
    return reply();
  }

 private:
  static ModelResponse reply() {
    return {.content = "writing sk-0123456789",
            .tool_calls = {{.id = "sk-0123456789",
                            .name = "x_sk-0123456789",
                            .arguments = json::Object{{"text", "key sk-0123456789"}}}}};
  }
};

// What the model said is concealed; what it asked to run stays as it wrote it, and only its shown copy hides.
TEST(ConcealingModelClient, LeavesToolCallsAsWrittenAndConcealsTheirShownCopies) {
  KnownSecrets secrets;
  secrets.learn("sk-0123456789");
  ConcealingModelClient client(std::make_unique<Caller>(), secrets);
  const auto reply = test::must(client.complete({}));
  EXPECT_EQ(reply.content, "writing ***");
  const auto& call = reply.tool_calls.at(0);
  EXPECT_EQ(call.arguments["text"], "key sk-0123456789");
  const auto shown = client.shown_call(call);
  EXPECT_EQ(shown.id, "***");
  EXPECT_EQ(shown.name, "x_***");
  EXPECT_EQ(shown.arguments["text"], "key ***");
}

// A person who approves a call is told, by name, which values it sends that its shown copy hides.
TEST(ConcealingModelClient, NamesTheHiddenValuesThatACallSendsAsTheyAre) {
  KnownSecrets secrets;
  secrets.learn("sk-0123456789");
  secrets.learn("xoxb-99887766-abc", "***");
  secrets.learn("ghp_0123456789abcdefABCDEF", "${GITHUB_TOKEN}");
  secrets.learn("sk-openai-9f8e7d6c5b");
  secrets.label("sk-openai-9f8e7d6c5b", "the key of provider OpenAI");
  ConcealingModelClient client(std::make_unique<Caller>(), secrets);
  const std::pair<std::string, std::string> cases[] = {
      {"nothing hidden ***", ""},
      {"token ghp_0123456789abcdefABCDEF twice ghp_0123456789abcdefABCDEF",
       "Allowing it sends the value of GITHUB_TOKEN in the clear, not the stand-in shown here."},
      {"sk-0123456789 and xoxb-99887766-abc and ghp_0123456789abcdefABCDEF",
       "Allowing it sends the value of GITHUB_TOKEN and 2 values shown as *** in the clear, not the "
       "stand-ins "
       "shown here."},
      {"key sk-openai-9f8e7d6c5b and sk-0123456789",
       "Allowing it sends the key of provider OpenAI and a value shown as *** in the clear, not the "
       "stand-ins "
       "shown here."},
  };
  for (const auto& [body, notice] : cases) {
    const ToolCall call{.name = "mail.send", .arguments = json::Object{{"body", body}}};
    EXPECT_EQ(sent_hidden_notice(client.hidden_in(call)), notice) << body;
  }
}

}  // namespace
}  // namespace tavix::core
