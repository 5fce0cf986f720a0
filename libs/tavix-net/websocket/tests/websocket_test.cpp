/*
 * Runs WebSocket against an echo server in a child process, and against a bare listener that never
 * answers. The fixture starts the child, reads its port from the first line it prints and routes
 * port 443 of two host names to it. greeted() connects and takes in the server's greeting, so that
 * next() then gives the answers to what a test sends.
 */
#include <thread>

#include <tavix/base/text.h>
#include <tavix/net/websocket.h>
#include <tavix/os/process.h>
#include <tavix/os/socket.h>
#include <tavix/testing/certificate.h>
#include <tavix/testing/testing.h>

namespace tavix::test {
namespace {

using net::WebSocket;
using testing::HasSubstr;

Result<WebSocket> connect(std::string_view url, const net::NetworkOptions& options,
                          const Wait& wait = Wait::at_most(patience)) {
  return WebSocket::connect(must(net::Url::parse(url)), options, wait);
}

net::WebSocketMessage next(WebSocket& socket) {
  // A deadline that came first leaves the optional empty, and value() then throws, so a test
  // cannot go on without a message.
  return must(socket.receive(Wait::at_most(patience))).value();
}

class WebSocketTest : public testing::Test {
 protected:
  WebSocketTest() {
    const auto line = must(os::LineReader(server.output(), 100).next(Wait::at_most(patience)));
    port = text::parse_integer<std::uint16_t>(line.value()).value();
    options.connect_to = {{{"echo.example", 443}, {"127.0.0.1", port}},
                          {{"other.example", 443}, {"127.0.0.1", port}}};
  }

  WebSocket greeted() {
    auto socket = must(connect("wss://echo.example/path?a=b", options));
    EXPECT_EQ(next(socket).bytes, "echo.example echo.example/path?a=b");
    return socket;
  }

  // Comes first, as the child's arguments and the options below are made from its files.
  Certificate certificate{{"echo.example"}};
  os::Child server =
      must(os::Child::start({.program = node_path(),
                             .arguments = {source_path("libs/tavix-net/websocket/tests/echo_server.mjs"),
                                           certificate.file(), certificate.key_file()},
                             .errors = os::Stream::Inherit}));
  std::uint16_t port = 0;
  net::NetworkOptions options{.ca_file = certificate.file()};
};

TEST_F(WebSocketTest, CarriesMessagesInOrderAndOutlivesADeadline) {
  auto socket = greeted();
  // The call succeeds with nothing in it. The read it began stays pending, and a later receive()
  // picks up its message.
  EXPECT_FALSE(must(socket.receive(Wait::at_most(10ms))));

  const std::vector<std::string> texts{"olá", std::string(900'000, 'x'), "", "binary"};
  // send() only queues, so the writing itself happens inside the receive() calls of the loop
  // below.
  const std::jthread sender([&] {
    for (const auto& text : texts) socket.send(text);
  });
  for (const auto& text : texts) {
    const auto message = next(socket);
    EXPECT_TRUE(message.bytes == text);
    EXPECT_EQ(message.is_text, text != "binary");
  }
  socket.ping();
  EXPECT_EQ(next(socket).bytes, "pinged");
}

TEST_F(WebSocketTest, FailsOnceTheConnectionHasEndedOrIsStopped) {
  for (const auto* word : {"close", "drop", "flood"}) {
    auto socket = greeted();
    socket.send(word);
    EXPECT_FALSE(socket.receive(Wait::at_most(patience))) << word;
    // The connection keeps its failure and starts no new read, so a second call fails as well.
    EXPECT_FALSE(socket.receive(Wait::at_most(patience))) << word;
  }
  auto socket = greeted();
  std::stop_source stop;
  const std::jthread stopper([&] { stop.request_stop(); });
  // This wait has no deadline, so it relies on the stop request to wake it.
  EXPECT_EQ(error_of(socket.receive(Wait::until_stopped(stop.get_token()))), "stopped");
}

TEST_F(WebSocketTest, ChecksTheCertificateAndItsName) {
  EXPECT_TRUE(connect(fmt::format("wss://localhost:{}", port), options));
  EXPECT_TRUE(connect(fmt::format("wss://127.0.0.1:{}", port), options));
  // The route reaches the same server, but its certificate does not hold this name.
  EXPECT_THAT(error_of(connect("wss://other.example", options)), HasSubstr("certificate verify failed"));
  options.ca_file.clear();
  EXPECT_THAT(error_of(connect("wss://echo.example", options)), HasSubstr("certificate verify failed"));
  EXPECT_THAT(error_of(connect("ws://echo.example", options)), HasSubstr("wss://"));
}

TEST(WebSocketOpening, GivesUpOnASilentServer) {
  const auto listener = must(os::Listener::on_loopback());
  const auto url = fmt::format("wss://127.0.0.1:{}", listener.port());

  std::stop_source stop;
  // Lives outside the thread, so the accepted socket stays open; closing it could end the
  // handshake with another error than "stopped".
  os::Descriptor accepted;
  std::jthread server([&] {
    accepted = must(listener.accept(Wait::at_most(patience)));
    stop.request_stop();
  });
  EXPECT_EQ(error_of(connect(url, {}, Wait::until_stopped(stop.get_token()))), "stopped");
  // From here on nobody accepts, and the second attempt has to end by its own deadline.
  server.join();
  EXPECT_EQ(error_of(connect(url, {}, Wait::at_most(50ms))), "timed out");
}

}  // namespace
}  // namespace tavix::test
