/*
 * Tests the loopback server that takes the browser's redirect at the end of a sign-in. A test
 * opens raw connections to the listener and writes its requests, which wait in the queue until
 * serve runs on the test's own thread. The answers are read afterwards from the same connections,
 * so these must stay open until then.
 */
#include "callback.h"

#include <chrono>
#include <thread>

#include <tavix/auth_chatgpt/identifiers.h>
#include <tavix/base/text.h>
#include <tavix/testing/testing.h>

namespace tavix::auth_chatgpt {
namespace {

using test::error_of;
using test::must;
using testing::EndsWith;
using testing::StartsWith;

// Every request is sent before the server starts, so none can be too slow for it.
class Callback : public testing::Test {
 protected:
  os::Descriptor send(std::string_view request) {
    auto connection = must(os::connect_to_loopback(listener.port()));
    // The listener's port is known only at run time, so requests carry the word PORT until here. A
    // case that has already replaced that word, as with port 1, keeps its wrong port.
    must(connection.write_all(text::replace_all(request, "PORT", std::to_string(listener.port()))));
    return connection;
  }

  static std::string get(std::string_view query) {
    return fmt::format("GET /auth/callback?{} HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n", query);
  }

  static std::string answer_on(const os::Descriptor& connection) {
    // A failed or timed-out read gives the same empty string as a closed connection, so "" means
    // that no answer came.
    return connection.read_some(Wait::at_most(test::patience)).value_or("");
  }

  AuthResult<CallbackGrant> serve(std::string_view client_id) {
    return serve_sign_in_callback(listener, {.state = "s", .client_id = client_id}, progress);
  }

  os::Listener listener = must(os::Listener::on_loopback());
  SignInProgress progress{test::patience, {}};
};

TEST_F(Callback, ForgedRequestsAreRefusedAndTheRealOneStillCounts) {
  // Each forgery changes this request. Its code differs from the browser's, so the check of
  // grant.code below would show if one had been accepted.
  const auto sound = get("state=s&code=forged&client_id=c");
  const auto with = [&](std::string_view part, std::string_view other) {
    return text::replace_all(sound, part, other);
  };
  const std::string forged[] = {
      with("state=s", "state=t"),
      with("state=s&", ""),
      with("state=s", "state=s&state=s"),
      with("state=s", "state=t&error=access_denied"),
      with("state=s", "state=s&x=1&x=2"),
      with("code=forged", "code="),
      with("&client_id=c", ""),
      with("client_id=c", "client_id=dynamic_agent_client"),
      with("client_id=c", "client_id=a.b"),
      with("client_id=c", "client_id=" + std::string(513, 'c')),
      with("client_id=c", "client_id=c&x=#fragment"),
      with("127.0.0.1", "localhost"),
      with("PORT", "1"),
      with("Host", "X-Host"),
      with("Host", "host: 127.0.0.1:PORT\r\nHost"),
      with("GET", "POST"),
      with("GET", "get"),
      with("HTTP/1.1", "HTTP/2"),
      with("HTTP/1.1", "HTTP/1.1 more"),
      with("/callback", "/callback/"),
      with("/auth", "//elsewhere/auth"),
      "\r\n\r\n",
  };
  std::vector<os::Descriptor> refused;
  for (const auto& request : forged) refused.push_back(send(request));
  // These get no answer at all, not even a 400: silence, a head without its blank line, a byte
  // outside ASCII and a head of more than 16,384 bytes.
  const os::Descriptor dropped[] = {send(""), send(with("\r\n\r\n", "\r\n")), send(with("forged", "\xff")),
                                    send(with("forged", std::string(16384, 'x')))};
  // Sent last, so the server reaches it after all the others. It is unusual but valid: "a%2Fb+c"
  // decodes to "a/b c", and an unknown parameter, HTTP/1.0, an upper-case header name and spaces
  // around its value are accepted.
  const auto browser = send(
      "GET /auth/callback?code=a%2Fb+c&state=s&client_id=c&more=1 HTTP/1.0\r\nHOST:  127.0.0.1:PORT "
      "\r\n\r\n");

  // With the placeholder as client, the callback has to bring the assigned client_id, so a request
  // without one is among the forged. A registered client may leave it out, as the next test does.
  const auto grant = must(serve(placeholder_client_id));
  EXPECT_EQ(grant.code, "a/b c");
  EXPECT_EQ(grant.client_id, "c");
  EXPECT_THAT(answer_on(browser), testing::AllOf(StartsWith("HTTP/1.1 200 OK\r\n"),
                                                 EndsWith("\r\n\r\nYou can return to tavix.")));
  for (std::size_t index = 0; index < refused.size(); ++index) {
    EXPECT_THAT(answer_on(refused[index]), StartsWith("HTTP/1.1 400 Bad Request\r\n")) << forged[index];
  }
  for (const auto& connection : dropped) EXPECT_EQ(answer_on(connection), "");
}

// The browser gets a 200 even where the sign-in fails, since its request was genuine; the failure
// goes to the caller of serve. An error parameter outweighs a code beside it.
TEST_F(Callback, ARequestWithTheStateEndsTheWait) {
  const std::pair<const char*, const char*> cases[] = {
      {"state=s&code=c", "(no error)"},
      {"state=s&code=c&error=access_denied", "ChatGPT sign-in was declined."},
      {"state=s&error=server_error", "ChatGPT rejected the authentication request (HTTP 400)."},
      {"state=s&code=c&client_id=other", "The selected ChatGPT account does not match this registration."},
  };
  for (const auto& [query, error] : cases) {
    const auto browser = send(get(query));
    EXPECT_EQ(error_of(serve("registered")), error);
    EXPECT_THAT(answer_on(browser), StartsWith("HTTP/1.1 200 OK"));
  }
}

// One connection is served at a time, so one that never finishes its head must not keep the browser out.
TEST_F(Callback, AClientThatKeepsTricklingIsDroppedAfterASecond) {
  // Connected first, so it is ahead of the browser in the queue. Its head has no closing blank
  // line, and the trickled bytes only lengthen the X-Padding value.
  const auto slow = send("GET /auth/callback?state=s&code=slow HTTP/1.1\r\nX-Padding: ");
  const auto browser = send(get("state=s&code=c"));
  // A byte every 100 ms would keep renewing a limit on each read, so the server has to limit the
  // time for the whole head. The loop also ends once a write fails.
  std::jthread trickle([&](const std::stop_token& stop) {
    while (!stop.stop_requested() && slow.write_all("x")) std::this_thread::sleep_for(100ms);
  });

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(must(serve("registered")).code, "c");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  trickle.request_stop();
  trickle.join();
  EXPECT_EQ(answer_on(slow), "");
}

TEST_F(Callback, TheWaitHasALimit) {
  // No request is sent and the stop token is empty, so expiry alone can end this wait.
  const SignInProgress brief(1ms, {});
  EXPECT_EQ(error_of(serve_sign_in_callback(listener, {}, brief)), "ChatGPT sign-in timed out. Try again.");
}

}  // namespace
}  // namespace tavix::auth_chatgpt
