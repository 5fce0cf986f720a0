// Addresses, and replies that a sound server would not give.
#include <tavix/base/big_endian.h>
#include <tavix/base/mutex.h>
#include <tavix/e2b/client.h>
#include <tavix/testing/http_server.h>
#include <tavix/testing/testing.h>

namespace tavix::e2b {
namespace {

using namespace std::string_literals;
using test::error_of;
using test::must;

// One byte of flags, then the size of the message as four big-endian bytes, then the message
// itself: "{}" becomes 0, 0 0 0 2, "{}".
std::string envelope(std::string_view message, char flags = 0) {
  std::string bytes(1, flags);
  append_big_endian<std::uint32_t>(bytes, message.size());
  return bytes.append(message);
}

class ClientTest : public testing::Test {
 protected:
  // Sets the reply to every request from now until the next call. The lambda copies its arguments,
  // because the server runs it after they are gone.
  void answer(int status, const std::string& body, std::string type = "application/connect+json") {
    const MutexLock lock(mutex);
    script = [=](test::Responder& responder) { responder.send(status, body, {{"Content-Type", type}}); };
  }

  Result<ProcessOutput, E2bError> run() const {
    return client.start_process(sandbox, "true", test::patience);
  }

  Mutex mutex;
  // Empty until answer() is called, and calling an empty std::function throws, so a test sets an
  // answer before its first request.
  std::function<void(test::Responder&)> script GUARDED_BY(mutex);
  test::Certificate certificate{{"*.e2b.test"}};
  // Its handler uses the mutex and the script, and it takes the certificate, so it is declared
  // after all three: members are made in this order and destroyed in reverse.
  test::HttpServer server{[this](const test::ServedRequest&, test::Responder& responder) {
                            const MutexLock lock(mutex);
                            script(responder);
                          },
                          &certificate};
  net::HttpClient http{
      {.ca_file = certificate.file(),
       .connect_to = {server.standing_in_for("api.e2b.test"), server.standing_in_for("49983-box.e2b.test")}}};
  // The two slashes at the end of the URL must not show up in a request's target: the first test
  // expects plain "/v2/sandboxes".
  E2bClient client{http,
                   {.api_key = "secret", .api_url = "https://api.e2b.test//", .default_domain = "e2b.test"}};
  E2bSandbox sandbox{"box", "e2b.test"};
};

TEST_F(ClientTest, SendsTheKeyToTheServiceAndOnlyTheTokenToTheSandbox) {
  answer(201, R"({"sandboxID": "box", "domain": "", "envdAccessToken": "token"})");
  sandbox = must(client.create_sandbox());
  // This reply carries no token, yet the read that follows must still send the one from the
  // create. The read gets the same JSON as its content, as only its request is looked at.
  answer(200, R"({"sandboxID": "box"})");
  must(client.connect_sandbox(sandbox));
  must(client.read_file(sandbox, "/home/user/a b~.txt"));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3);
  EXPECT_EQ(requests[0].target, "/v2/sandboxes");
  EXPECT_EQ(requests[0].header("x-api-key"), "secret");
  EXPECT_EQ(requests[2].header("host"), "49983-box.e2b.test");
  EXPECT_EQ(requests[2].target, "/files?path=%2Fhome%2Fuser%2Fa%20b~.txt&username=user");
  EXPECT_EQ(requests[2].header("x-access-token"), "token");
  EXPECT_EQ(requests[2].header("x-api-key"), "");
}

TEST_F(ClientTest, ReportsRefusalsAndACreateWithoutAnId) {
  // A successful status with an unreadable body ends in the same error as JSON without an id.
  answer(200, "not JSON");
  EXPECT_EQ(error_of(client.create_sandbox()), "e2b protocol error: the reply names no sandbox");

  // 1000 bytes in all. A refused kill quotes the first 300 of them, a refused start the whole
  // body.
  const auto long_body = "{}" + std::string(998, 'x');
  answer(500, long_body);
  EXPECT_EQ(error_of(client.kill_sandbox("box")), "e2b api error 500: " + long_body.substr(0, 300));
  EXPECT_EQ(error_of(run()), "e2b api error 500: " + long_body);
}

TEST_F(ClientTest, ReadsEveryFormOfExitCode) {
  // A bare "exited" counts as 0, and a code may be a number or a string. A fraction gives no code
  // at all, even beside "exited".
  const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
      {R"({"exited": true})", 0}, {R"({"exitCode": "-1"})", -1},
      {R"({"exitCode": 7})", 7},  {R"({"exitCode": 1.5, "exited": true})", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const auto& [end, code] : cases) {
    // Sent as plain JSON with no envelope around it, which the client must read as well as a
    // stream.
    answer(200, R"({"event": {"end": )" + end + "}}", "application/json");
    EXPECT_EQ(must(run()).exit_code, code) << end;
  }
}

TEST_F(ClientTest, JoinsOutputAndRefusesBrokenStreams) {
  // "ww==" is the byte C3 and "qQ==" is A9, the two halves of "é", so pieces must be joined as
  // bytes before they are read as text. The empty message and the bad base64 between them are
  // skipped.
  const auto output = envelope(R"({"data": {"stdout": "ww=="}})") + envelope("") +
                      envelope(R"({"data": {"stdout": "not base64"}})") +
                      envelope(R"({"event": {"data": {"stdout": "qQ=="}}})");
  answer(200, output);
  EXPECT_EQ(must(run()).standard_output, "é");

  // The s suffix keeps the zero bytes. The second ending promises 5 bytes and brings 2. The third
  // promises 0xFF000000 and brings none, so the limit must be checked before the body is awaited.
  // Flag 2 marks a closing message, whose error shows its text or, lacking one, its code.
  const std::pair<std::string, std::string> endings[] = {
      {"\0\0"s, "truncated envelope header"},
      {"\0\0\0\0\5{}"s, "truncated envelope body"},
      {"\0\xff\0\0\0"s, "envelope too large"},
      {envelope("{"), "undecodable envelope: "},
      {envelope(R"({"error": {"message": "deadline exceeded"}})", 2), "deadline exceeded"},
      {envelope(R"({"error": {"code": "unavailable"}})", 2), "unavailable"},
  };
  for (const auto& [ending, expected] : endings) {
    answer(200, output + ending);
    EXPECT_THAT(error_of(run()), testing::StartsWith("e2b protocol error: " + expected));
  }
}

}  // namespace
}  // namespace tavix::e2b
