/*
 * Tests CompatibleClient against a scripted model server on real HTTP connections. A test queues
 * replies, calls the client and then checks the result, the requests received and the pauses taken
 * between tries. Replies are consumed in order and may be left over, so the running request count
 * shows how often the client really asked. SleeplessClock records the retry pauses without
 * waiting, and Hold keeps a reply open until the test lets it go. The last test needs a clock that
 * really blocks, since it stops a call in the middle of a pause.
 */
#include <cstdlib>
#include <future>

#include <support/scripted_model.h>

#include <tavix/base/known_secrets.h>
#include <tavix/model_openai/compatible_client.h>
#include <tavix/testing/manual_clock.h>
#include <tavix/testing/testing.h>

#include "chunked.h"

namespace tavix::model_openai {
namespace {

using test::error_of;
using test::must;
using test::ScriptedReply;
using testing::ElementsAre;
using testing::StartsWith;

// Notes each sleep and returns at once.
struct SleeplessClock final : Clock {
  Timestamp now() override { return {}; }
  // Reports a full sleep and ignores the stop token, so a retry follows at once.
  bool sleep_for(Duration duration, std::stop_token) override {
    sleeps.push_back(duration);
    return true;
  }

  std::vector<Duration> sleeps;
};

// Holds a server, a transport and a ready client. The order of the members matters, since the
// client's initializer uses the transport and the address of the model, and the transport refers
// to http and clock. Tests that change the transport build another client from it.
class CompatibleClientTest : public testing::Test {
 protected:
  // Queues one failure for each status, all with the same body.
  void enqueue_failures(std::initializer_list<int> statuses, const std::string& body = "busy") {
    for (const int status : statuses) model.enqueue({.chunks = {body}, .status = status});
  }

  test::ScriptedModel model;
  net::HttpClient http;
  SleeplessClock clock;
  Transport transport{http, clock};
  CompatibleClient client{transport, model.base_url(), "key"};
  core::ModelRequest request{.model = "m", .messages = {core::ModelMessage::user("hi")}};
};

TEST_F(CompatibleClientTest, CompletesTheBaseUrlAndRecognisesTheProvider) {
  using enum ProviderKind;
  const std::string anthropic = "https://api.anthropic.com";
  const std::string gemini = "https://generativelanguage.googleapis.com";
  // "/v1" is added when the path has no version segment: "v1.example" is a host and "video" only
  // begins with a v, but "/api/v2" is left alone. A provider is recognised by scheme, host and
  // port together, so :443 still matches https while :8443, plain http and a longer host name do
  // not. Gemini also needs its "/v1beta" path.
  const std::tuple<std::string, std::string, ProviderKind> cases[] = {
      {"http://localhost:1234", "/v1", Compatible},
      {"http://v1.example/video", "/v1", Compatible},
      {"http://example.com/api/v2", "", Compatible},
      {"no URL", "/v1", Compatible},
      {anthropic, "/v1", Anthropic},
      {anthropic + ":443/v1", "", Anthropic},
      {anthropic + ":8443/v1", "", Compatible},
      {anthropic + ".example/v1", "", Compatible},
      {"http://api.anthropic.com/v1", "", Compatible},
      {gemini + "/v1beta", "/openai", Gemini},
      {gemini + "/v1beta/openai", "", Gemini},
      {gemini, "/v1", Compatible},
  };
  for (const auto& [url, added, kind] : cases) {
    // The two extra slashes must disappear from each URL before anything is added.
    const CompatibleClient made(transport, url + "//", "");
    EXPECT_EQ(made.base_url(), url + added);
    EXPECT_EQ(made.kind(), kind) << url;
  }
}

TEST_F(CompatibleClientTest, TakesItsKeyAndAddressFromTheEnvironment) {
  // Values left over from the environment of the test run would hide the missing-key error and the
  // default address.
  unsetenv("TAVIX_MODEL_API_KEY");   // NOLINT(concurrency-mt-unsafe): no other thread yet
  unsetenv("TAVIX_MODEL_BASE_URL");  // NOLINT(concurrency-mt-unsafe): no other thread yet
  const auto from_env = [&] { return CompatibleClient::from_env(transport, "https://default.test/v1"); };
  EXPECT_EQ(error_of(from_env()), "invalid provider response: TAVIX_MODEL_API_KEY is not set");

  setenv("TAVIX_MODEL_API_KEY", "from-env", 1);  // NOLINT(concurrency-mt-unsafe): no other thread yet
  EXPECT_EQ(must(from_env()).base_url(), "https://default.test/v1");

  // NOLINTNEXTLINE(concurrency-mt-unsafe): no other thread yet
  setenv("TAVIX_MODEL_BASE_URL", model.base_url().c_str(), 1);
  // Listing the models reaches the scripted server, which proves that the address from the
  // environment wins over the default.
  EXPECT_THAT(must(must(from_env()).list_models()), ElementsAre("scripted"));
  EXPECT_EQ(model.server().requests().at(0).header("authorization"), "Bearer from-env");
}

TEST_F(CompatibleClientTest, RefusesAnUnfitRequestWithoutSendingIt) {
  request.messages[0].media = {{core::MediaKind::Video}};
  EXPECT_EQ(error_of(client.complete(request)),
            "model request rejected: Video attachments are unsupported by this connection.");
  EXPECT_TRUE(model.requests().empty());

  const core::MediaPart audio[] = {{core::MediaKind::Audio, "audio/wav"}};
  // The check needs only an address and the media, no client. Spaces and a final slash around the
  // address must not hide the provider.
  must(check_media_support(model.base_url(), audio));
  EXPECT_EQ(error_of(check_media_support(" https://api.anthropic.com/v1/ ", audio)),
            "model request rejected: The Anthropic connection does not accept audio attachments.");
}

TEST_F(CompatibleClientTest, HandsOnTextBeforeTheStreamEnds) {
  // The server keeps the stream open until the callback has seen "lo". A client that gathered all
  // text before handing it on would never release the hold and would run into the timeout.
  const auto hold = std::make_shared<test::Hold>();
  model.enqueue({.chunks = {"Hel", "lo"}, .hold = hold});
  transport.request_timeout = test::patience;

  const auto reply = must(CompatibleClient(transport, model.base_url(), "")
                              .complete_streaming(request, [&](std::string_view piece) {
                                if (piece == "lo") hold->release();
                              }));
  EXPECT_EQ(reply, (core::ModelResponse{.usage = {{10, 5}}, .content = "Hello", .finish_reason = "stop"}));
}

TEST_F(CompatibleClientTest, ReadsAStreamSentByteByByte) {
  const test::HttpServer server([](const auto&, test::Responder& responder) {
    responder.begin(200);
    // Single-byte writes split "é" and "😀" across reads. After [DONE] comes one line end and no
    // blank line, and the stream must still finish.
    for (const char byte : std::string_view(
             "data: {\"choices\":[{\"delta\":{\"content\":\"é😀\"}}]}\r\n\r\ndata: [DONE]\r\n")) {
      responder.write({&byte, 1});
    }
  });
  EXPECT_EQ(
      must(CompatibleClient(transport, server.url(), "").complete_streaming(request, TextRecorder{})).content,
      "é😀");
}

TEST_F(CompatibleClientTest, FailsWhenTheTransferBreaks) {
  model.enqueue({.chunks = {"Hel"}, .breaks_off = true});
  TextRecorder text;
  EXPECT_THAT(error_of(client.complete_streaming(request, text)), StartsWith("model provider error: "));
  // Text already handed on is not taken back; the caller learns of the break from the error alone.
  EXPECT_THAT(text.pieces, ElementsAre("Hel"));
}

TEST_F(CompatibleClientTest, ExplainsAServerThatIsAbsentOrSilent) {
  EXPECT_EQ(error_of(CompatibleClient(transport, "http://127.0.0.1:1", "").complete(request)),
            "model provider error: could not connect to the model server; is it running?");

  // Nobody releases this hold, so the reply never ends; 200 ms keeps the wait short.
  model.enqueue({.hold = std::make_shared<test::Hold>()});
  transport.request_timeout = 200ms;
  EXPECT_EQ(
      error_of(CompatibleClient(transport, model.base_url(), "").complete_streaming(request, TextRecorder{})),
      "model provider error: the model server went silent; gave up after 30 minutes without data");
  // Neither an unreachable nor a silent server is asked again.
  EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(CompatibleClientTest, AsksAnOverloadedServerAgainThreeTimes) {
  enqueue_failures({429, 500, 599});
  model.enqueue(ScriptedReply::saying("at last"));
  EXPECT_EQ(must(client.complete_streaming(request, TextRecorder{})).content, "at last");
  // The pause doubles after each failure, and the fourth request succeeds.
  EXPECT_THAT(clock.sleeps, ElementsAre(1s, 2s, 4s));

  // The fourth of these five failures is the 503, so its appearance in the error shows one request
  // and three retries. The fifth stays in the queue: 4 + 4 requests make 8.
  enqueue_failures({500, 500, 500, 503, 500});
  EXPECT_EQ(error_of(client.complete(request)), "model provider error: HTTP 503: busy");
  EXPECT_EQ(model.requests().size(), 8);
}

TEST_F(CompatibleClientTest, FallsBackOnceToNoReasoningUnlessAnEffortWasChosen) {
  enqueue_failures({400}, "bad reasoning_effort");
  model.enqueue(ScriptedReply::saying("fine"));
  EXPECT_EQ(must(client.complete_streaming(request, TextRecorder{})).content, "fine");
  // The request named no effort, yet the server complained about reasoning_effort, so the client
  // sends it again with "none".
  EXPECT_EQ(model.requests().at(1)["reasoning_effort"], "none");

  // Four failures are queued, but only two are used: if "none" is refused as well, the client
  // gives up. That makes 2 + 2 requests.
  enqueue_failures({400, 400, 400, 400}, "bad reasoning_effort");
  EXPECT_EQ(error_of(client.complete(request)), "model provider error: HTTP 400: bad reasoning_effort");
  EXPECT_EQ(model.requests().size(), 4);

  // An effort chosen by the caller is not replaced, so this call sends one request and fails.
  request.reasoning_effort = core::ReasoningEffort::High;
  EXPECT_FALSE(client.complete(request));
  EXPECT_EQ(model.requests().size(), 5);
}

TEST_F(CompatibleClientTest, CutsALongErrorBodyBetweenTwoCharacters) {
  const std::string cut = " […] (the rest of the provider's answer was cut)";
  // The limit is 64 KiB, or 65,536 bytes. After 65,535 x's only one of the two bytes of "é" would
  // fit, so the whole character is dropped.
  const std::string page = std::string(64 * 1024 - 1, 'x') + "é" + std::string(5 * 1024 * 1024, 'y');
  const struct {
    std::string body;
    std::string shown;
  } cases[] = {
      {std::string(64 * 1024, 'x'), std::string(64 * 1024, 'x')},
      {page, std::string(64 * 1024 - 1, 'x') + cut},
      {std::string(64 * 1024 - 2, 'x') + "é" + "z", std::string(64 * 1024 - 2, 'x') + "é" + cut},
  };
  for (const auto& [body, shown] : cases) {
    enqueue_failures({401}, body);
    EXPECT_EQ(error_of(client.complete_streaming(request, TextRecorder{})),
              "model provider error: HTTP 401: " + shown);
  }
}

// A key that the cut would split is concealed whole before the body is cut.
TEST_F(CompatibleClientTest, ConcealsALongErrorBodyBeforeItIsCut) {
  // The key has 30 characters and follows 65,507 x's, so it ends one byte beyond the limit of
  // 65,536. A cut made first would leave 29 characters, which no longer match the whole key.
  const std::string key = "sk-secret-0123456789abcdefghij";
  KnownSecrets secrets;
  secrets.learn(key);
  auto concealing = transport;
  concealing.secrets = &secrets;
  CompatibleClient careful(concealing, model.base_url(), key);
  enqueue_failures({401}, std::string(65'507, 'x') + key + std::string(1024, 'y'));
  const auto shown = error_of(careful.complete_streaming(request, TextRecorder{}));
  EXPECT_TRUE(shown.ends_with(std::string(10, 'x') + "*** […] (the rest of the provider's answer was cut)"));
  // Looks for the start of the key, since a part of it would be a leak as well.
  EXPECT_FALSE(shown.contains(key.substr(0, 12)));
}

TEST_F(CompatibleClientTest, SendsADetachedCallOnceOnItsOwnConnection) {
  model.enqueue(ScriptedReply::saying("fine"));
  enqueue_failures({503});
  EXPECT_EQ(must(client.complete_detached(request)).content, "fine");
  // A detached call gets no retry: the 503 is reported after one request, and its body is not
  // quoted.
  EXPECT_EQ(error_of(client.complete_detached(request)), "model provider error: HTTP 503");
  EXPECT_EQ(model.requests().size(), 2);
  // Two calls used two connections, so the second did not reuse the first.
  EXPECT_EQ(model.server().connection_count(), 2);
}

TEST_F(CompatibleClientTest, QuittingEndsACallThatWaitsForAReplyOrARetry) {
  const auto hold = std::make_shared<test::Hold>();
  // Time stands still on this clock, so a retry pause can end only through the stop request.
  test::ManualClock still_clock;
  std::stop_source quit;
  CompatibleClient quitting({http, still_clock, quit.get_token()}, model.base_url(), "");

  model.enqueue({.hold = hold});
  auto waiting = std::async(std::launch::async, [&] { return quitting.complete_detached(request); });
  // The first call must have taken the held reply before the 503 is queued, so that each call gets
  // the reply meant for it.
  hold->wait_until_reached();
  enqueue_failures({503});
  auto pausing = std::async(std::launch::async, [&] { return quitting.complete(request); });
  // Without this wait the stop could arrive before the second call has begun its pause, and the
  // pause would go untested.
  still_clock.wait_for_sleepers();

  quit.request_stop();
  // Neither the hold nor the clock is ever released, so both results can arrive only because
  // quitting ended the calls.
  EXPECT_FALSE(waiting.get());
  EXPECT_FALSE(pausing.get());
}

}  // namespace
}  // namespace tavix::model_openai
