/*
 * Drives HttpClient against servers on loopback, so that what a test checks has crossed a socket.
 * Most tests give HttpServer a handler, send to its url() and compare the outcome with what the
 * handler did, while connection_count() and requests() tell what reached the server. Results that
 * have to succeed go through must(), and failure_of() turns the others into a kind to compare.
 * Handlers run on the server's threads, so what they capture is declared before the server and
 * outlives it.
 */
#include <thread>

#include <netinet/in.h>

#include <tavix/os/descriptor.h>
#include <tavix/testing/http_server.h>
#include <tavix/testing/testing.h>

namespace tavix::net {
namespace {

using test::HttpServer;
using test::must;
using test::Responder;
using test::ServedRequest;

// A success gives nullopt, which equals no kind, so a comparison with a kind also fails when the
// call unexpectedly went through.
template <typename T>
std::optional<HttpFailure> failure_of(const HttpResult<T>& result) {
  return result ? std::nullopt : std::optional(result.error().kind());
}

// A POST of "hi" is answered with "POST hi". The 201 tells this handler's answer from the 307 of
// the redirecting server below.
void echo(const ServedRequest& request, Responder& responder) {
  responder.send(201, request.method + ' ' + request.body, {{"X-Seen", request.header("authorization")}});
}

// What arrives, up to the end of `end`, or of the body.
std::string read_through(HttpResponse& response, std::string_view end) {
  std::string text;
  // The end is looked for in the whole text, as a piece may hold only part of it. An empty piece
  // is the end of the body.
  while (!text.ends_with(end)) {
    const auto piece = must(response.read_some());
    if (piece.empty()) break;
    text += piece;
  }
  return text;
}

void one_line_then_silence(const ServedRequest&, Responder& responder) {
  responder.begin(200);
  responder.write("first\r\n");
  // Holds the connection open until the server is destroyed, so only a stop or a time-out can end
  // the client's next read.
  responder.hang();
}

TEST(Http, ExchangesMessagesOverOneConnection) {
  const HttpServer server(echo);
  const HttpClient http;
  // The length is given because a string made from the literal alone would stop at the NUL, as
  // "a".
  const std::string body("a\0b", 3);
  for (const std::string method : {"POST", "DELETE"}) {
    auto response =
        must(http.send({.method = method, .url = server.url(), .headers = {bearer("key")}, .body = body}));
    EXPECT_EQ(response.status(), 201);
    EXPECT_EQ(response.header("x-seen"), "Bearer key");
    EXPECT_EQ(must(response.read_all()), method + ' ' + body);
  }
  EXPECT_EQ(server.connection_count(), 1U);
  EXPECT_EQ(failure_of(must(http.send({.url = server.url()})).read_all(3)), HttpFailure::TooLarge);
}

TEST(Http, ABodyThatHasArrivedComesOverInPieces) {
  std::string body(std::size_t{1} << 20, '\0');
  // A period of 251 does not line up with buffers sized in powers of two, so a lost or swapped
  // piece shows: the byte at 65536 is 25, not 0 as at the start.
  for (std::size_t at = 0; at < body.size(); ++at) body[at] = static_cast<char>(at % 251);
  const HttpServer server([&](const ServedRequest&, Responder& responder) { responder.send(200, body); });
  const HttpClient http;
  for (int exchange = 0; exchange < 2; ++exchange) {
    auto response = must(http.send({.url = server.url()}));
    std::this_thread::sleep_for(50ms);  // for as much as the connection holds
    std::string read;
    std::size_t largest = 0;
    for (auto piece = must(response.read_some()); !piece.empty(); piece = must(response.read_some())) {
      largest = std::max(largest, piece.size());
      read += piece;
    }
    // Compared outside EXPECT_EQ, which would print both megabytes on a failure.
    EXPECT_TRUE(read == body);
    EXPECT_LE(largest, std::size_t{64} << 10);
  }
  // One let go after its first piece leaves the connection fit for the next.
  EXPECT_FALSE(must(must(http.send({.url = server.url()})).read_some()).empty());
  // The limit equals the body's size, 1048576 bytes, and must still let it through.
  EXPECT_TRUE(must(must(http.send({.url = server.url()})).read_all(body.size())) == body);
  EXPECT_EQ(server.connection_count(), 1U);
}

TEST(Http, RefusesUnsafeRequestsBeforeConnecting) {
  const HttpServer server(echo);
  // In order: a line break in a header's value, one in its name, a space in the method, an address
  // without a scheme, and a scheme that is not HTTP. On the wire, the first three would change the
  // shape of the request.
  const HttpRequest cases[] = {
      {.url = server.url(), .headers = {{"X-Key", "a\r\nX-Injected: 1"}}},
      {.url = server.url(), .headers = {{"X-Key: a\nB", "c"}}},
      {.method = "GET /x", .url = server.url()},
      {.url = fmt::format("127.0.0.1:{}", server.port())},
      {.url = fmt::format("ftp://127.0.0.1:{}", server.port())},
  };
  for (const auto& request : cases)
    EXPECT_EQ(failure_of(HttpClient().send(request)), HttpFailure::InvalidRequest);
  EXPECT_EQ(server.connection_count(), 0U);
}

TEST(Http, AStreamIsReadAsItComesUntilAStopOrATimeOut) {
  const HttpServer server(one_line_then_silence);
  std::stop_source quit;
  const HttpClient http({}, quit.get_token());
  auto response = must(http.send({.url = server.url()}));
  EXPECT_EQ(read_through(response, "\n"), "first\r\n");

  auto hurried = http.send({.url = server.url(), .timeout = 100ms});
  // The 100 ms may run out in send() or later in read_all(), depending on when the headers came;
  // both must report the same kind.
  EXPECT_EQ(hurried ? failure_of(hurried->read_all()) : failure_of(hurried), HttpFailure::Timeout);

  // The stop may come before the read begins or during it, and both must give Stopped. Declared
  // last, the thread is joined before the response and the client go away.
  const std::jthread reader([&] { EXPECT_EQ(failure_of(response.read_some()), HttpFailure::Stopped); });
  quit.request_stop();
}

TEST(Http, RunningOutOfTimeToConnectIsAFailureToConnect) {
  // Nobody accepts, so the TLS handshake never ends.
  const auto listener = must(os::Descriptor::adopt(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)));
  // The port stays zero, so bind() picks a free one, which getsockname() then reads back in
  // network byte order.
  sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(listener.get(), reinterpret_cast<sockaddr*>(&address), size), 0);
  // The kernel completes TCP connections for a listening socket by itself, so the client gets as
  // far as sending its TLS hello.
  ASSERT_EQ(listen(listener.get(), 1), 0);
  ASSERT_EQ(getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size), 0);

  const auto url = fmt::format("https://127.0.0.1:{}", ntohs(address.sin_port));
  EXPECT_EQ(failure_of(HttpClient().send({.url = url, .connect_timeout = 50ms})), HttpFailure::Connect);
}

TEST(Http, ABrokenTransferIsNotTakenForTheEnd) {
  const HttpServer server([](const ServedRequest&, Responder& responder) {
    responder.begin(200);
    responder.write("whole\nhalf");
    responder.break_off();
  });
  auto response = must(HttpClient().send({.url = server.url()}));
  EXPECT_EQ(read_through(response, "half"), "whole\nhalf");
  // An empty piece here would pass for a normal end, and "half" for a complete last line.
  EXPECT_EQ(failure_of(response.read_some()), HttpFailure::Transfer);
}

TEST(Http, RedirectsCarryNoCredentialsToAnotherOrigin) {
  const HttpServer elsewhere(echo);
  const HttpServer server([&](const ServedRequest& request, Responder& responder) {
    // "/next" leads to the other server, whose different port makes it another origin. "loop"
    // resolves against "/loop" to itself, so following it never ends.
    const std::map<std::string, std::string> targets{
        {"/", "/next"}, {"/next", elsewhere.url()}, {"/loop", "loop"}, {"/file", "file:///etc/passwd"}};
    responder.send(307, "", {{"Location", targets.at(request.target)}});
  });
  const HttpClient http;
  EXPECT_EQ(must(http.send({.url = server.url()})).status(), 307);
  EXPECT_EQ(must(http.send({.url = server.url(),
                            .headers = {bearer("key"), {"x-api-key", "key"}},
                            .follow_redirects = true}))
                .status(),
            201);
  // The last request here was for "/next", so a redirect within one origin does keep the headers.
  EXPECT_EQ(server.requests().back().header("x-api-key"), "key");
  // at(0) throws if nothing arrived, so the check cannot pass merely because the redirect was not
  // followed.
  EXPECT_EQ(
      elsewhere.requests().at(0).header("x-api-key") + elsewhere.requests().at(0).header("authorization"),
      "");
  for (const auto* target : {"/loop", "/file"})
    EXPECT_FALSE(http.send({.url = server.url(target), .follow_redirects = true}));
}

TEST(Http, TrustsOnlyTheRightCertificateForTheRightHost) {
  const test::Certificate certificate({"api.example.com"});
  const HttpServer server(echo, &certificate);
  // Both names lead to the same server, so only the name in the certificate can make the outcomes
  // differ.
  const std::vector routes{server.standing_in_for("api.example.com"),
                           server.standing_in_for("other.example.com")};
  const HttpClient trusting({certificate.file(), routes});
  EXPECT_EQ(must(trusting.send({.url = "https://api.example.com/"})).status(), 201);
  EXPECT_EQ(failure_of(trusting.send({.url = "https://other.example.com/"})), HttpFailure::Connect);
  EXPECT_EQ(failure_of(HttpClient({"", routes}).send({.url = "https://api.example.com/"})),
            HttpFailure::Connect);
}

}  // namespace
}  // namespace tavix::net
