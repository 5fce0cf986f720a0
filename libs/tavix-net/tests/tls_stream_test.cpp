/*
 * Runs TlsStream against the HTTPS test server with a request written by hand, where connect()
 * leads port 993 of a given name to a local port, so that the name to prove and the address
 * dialled are chosen apart.
 */
#include <tavix/net/tls_stream.h>
#include <tavix/os/socket.h>
#include <tavix/testing/http_server.h>
#include <tavix/testing/testing.h>

namespace tavix::net {
namespace {

using test::must;
using test::patience;

class Tls : public testing::Test {
 protected:
  auto connect(const std::string& host, std::uint16_t port, const std::string& ca_file,
               Duration limit = patience) const {
    return TlsStream::connect({host, 993}, {ca_file, {{{host, 993}, {"localhost", port}}}}, limit, {});
  }

  // Declared before the server, which is given a pointer to it.
  const test::Certificate certificate{{"mail.example.com"}};
  const test::HttpServer server{[](const test::ServedRequest& request, test::Responder& responder) {
                                  responder.send(200, fmt::format("got {} bytes", request.body.size()));
                                },
                                &certificate};
};

TEST_F(Tls, CarriesBytesBothWaysAndBoundsItsWaits) {
  auto stream = must(connect("mail.example.com", server.port(), certificate.file()));
  // The server speaks only when asked, so this wait has to run out, and the stream must still work
  // afterwards.
  EXPECT_FALSE(stream.read_some(Wait::at_most(20ms)));

  const auto wait = Wait::at_most(patience);
  // A TLS record carries at most 16 KiB, so this body takes many.
  must(stream.write_all("POST / HTTP/1.1\r\nContent-Length: 900000\r\n\r\n" + std::string(900'000, 'x'),
                        wait));
  std::string answer;
  while (!answer.ends_with(" bytes")) answer += must(stream.read_some(wait));
  EXPECT_THAT(answer, testing::EndsWith("got 900000 bytes"));
}

TEST_F(Tls, RefusesAServerThatDoesNotProveItsName) {
  const auto failure_of = [](const auto& result) {
    return result ? std::nullopt : std::optional(result.error().kind());
  };
  EXPECT_EQ(failure_of(connect("mail.example.com", server.port(), "")), TlsFailure::Handshake);
  EXPECT_EQ(failure_of(connect("other.example.com", server.port(), certificate.file())),
            TlsFailure::Handshake);

  // Nothing is accepted here, so the 50 ms limit has to end the handshake.
  const auto silent = must(os::Listener::on_loopback());
  EXPECT_FALSE(connect("mail.example.com", silent.port(), certificate.file(), 50ms));
}

}  // namespace
}  // namespace tavix::net
