/*
 * Checks how ModelContributors turns replies and connection failures into outcomes, without a real
 * model. The fixture acts as the ModelAccess and hands out a OneReply client, which returns the
 * prepared `reply` and copies the request into `received`. A test sets `reply` or `failure`, then
 * calls ask().
 */
#include "announcements/agents/model_contributors.h"

#include "announcements/testing/announcements_fixture.h"

namespace tavix::announcements {
namespace {

using enum ContributionOutcome::Kind;
using Reply = Result<core::ModelResponse, core::ModelError>;

// The client is destroyed with the call that opened it, so the request it got is written to an
// object that outlives it. Every way of completing goes through complete(), so the tests don't
// depend on which one is called.
class OneReply final : public core::ModelClient {
 public:
  OneReply(Reply reply, core::ModelRequest& received) : reply_(std::move(reply)), received_(received) {}

  Reply complete(const core::ModelRequest& request) override {
    received_ = request;
    return reply_;
  }
  Reply complete_detached(const core::ModelRequest& request) override { return complete(request); }
  Reply complete_streaming(const core::ModelRequest& request, core::TextCallback) override {
    return complete(request);
  }

 private:
  Reply reply_;
  core::ModelRequest& received_;
};

class ModelContributorsTest : public AnnouncementsFixture, protected ModelAccess {
 protected:
  Result<std::unique_ptr<core::ModelClient>, ErrorOf<Failure>> open_model_client(const ModelConnection&, bool,
                                                                                 std::stop_token) override {
    if (failure) return fail(*failure, "a cause that is not shown");
    return std::make_unique<OneReply>(reply, received);
  }

  // value() relies on the empty stop token: it can never be requested, so request_contribution has
  // an outcome to return.
  ContributionOutcome ask(std::optional<std::string> model = "model", bool scheduled = false) {
    return ModelContributors(*store, *this)
        .request_contribution({ava.id, ava.name, "Writer", std::move(model)}, {"Rules", "Brief", scheduled},
                              {})
        .value();
  }

  std::optional<Failure> failure;
  Reply reply;
  core::ModelRequest received;
};

TEST_F(ModelContributorsTest, JudgesTheReply) {
  const std::string longest(65536, 'x');
  // The first case has 65538 bytes but 65536 after trimming, which is just within the limit; one
  // more x is over it.
  const std::pair<Reply, ContributionOutcome> cases[] = {
      {core::ModelResponse{.content = " " + longest + "\n"}, {Contributed, longest}},
      {core::ModelResponse{.content = longest + "x"}, {Rejected, "The model contribution was too long."}},
      {core::ModelResponse{.content = " \n"}, {Rejected, "The model returned no contribution."}},
      {core::ModelResponse{.content = "Text", .tool_calls = {{"1", "tool"}}},
       {Rejected, "The model returned a tool request."}},
      {fail(core::ModelError::provider("down")),
       {Unconfirmed, "The model request failed. Delivery could not be confirmed."}},
  };
  for (const auto& [given, expected] : cases) {
    reply = given;
    EXPECT_EQ(ask(), expected) << expected.text.substr(0, 60);
  }
  // Holds the request of the last case; the prompt does not depend on the reply.
  EXPECT_THAT(received.messages,
              testing::ElementsAre(core::ModelMessage::system("Rules\n\nAgent role:\nWriter"),
                                   core::ModelMessage::user("Brief")));
}

TEST_F(ModelContributorsTest, SaysWhyNothingWasSent) {
  const auto not_sent = [](const char* text) { return ContributionOutcome{NotSent, text}; };
  EXPECT_EQ(ask(std::nullopt), not_sent("No model configured. Check Settings."));
  // Resolving fails here, so open_model_client is not reached and `failure` plays no part. The
  // wording depends on `scheduled`.
  EXPECT_EQ(ask("chatgpt:gone:m"), not_sent("The selected model connection is unavailable. Check Settings."));
  EXPECT_EQ(ask("chatgpt:gone:m", true), not_sent("Scheduled connection unavailable."));
  failure = Failure::Authorization;
  EXPECT_EQ(ask(), not_sent("Model connection authorization is unavailable. Check Settings."));
  failure = Failure::Client;
  EXPECT_EQ(ask(), not_sent("Could not open the model connection. Check Settings."));
}

}  // namespace
}  // namespace tavix::announcements
