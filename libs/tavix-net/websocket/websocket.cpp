/*
 * Opens a WebSocket over TLS and passes later calls on to the WebSocketConnection beneath it.
 * connect() checks the scheme, sets up trust from the CA file and runs Connection::open(), which
 * takes the TCP, TLS and WebSocket steps in turn under one Wait. A WebSocket is made only once all
 * of them have succeeded; until then a failure destroys the Connection with whatever it had
 * opened.
 */
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <tavix/base/text.h>
#include <tavix/net/websocket.h>

#include "tls_setup.h"
#include "websocket_connection.h"

namespace tavix::net {
namespace {

namespace asio = boost::asio;
using Tcp = asio::ip::tcp;

// An address that never answers must leave time for the next.
constexpr Duration address_limit = 10s;

// "[::1]" becomes "::1" for routing and the certificate check, while the Host header keeps the
// brackets.
std::string without_brackets(std::string_view host) {
  return std::string(text::trim_end(text::trim_start(host, "["), "]"));
}

}  // namespace

// The TCP and TLS steps of the opening, under the WebSocket's own.
class WebSocket::Connection {
 public:
  explicit Connection(TlsContext tls) : tls_(tls.release()) {}

  Result<> open(const Url& url, const NetworkOptions& options, const Wait& wait) {
    const Endpoint wanted{without_brackets(url.host), url.effective_port()};
    auto socket = open_socket(options.route(wanted), address_limit, wait);
    if (!socket) {
      if (wait.stopped()) return fail("stopped");
      return fail(wait.expired() ? "timed out" : socket.error().message());
    }
    auto& tls_stream = socket_.transport();
    // Asio needs the right address family only for a socket that it opens itself.
    boost::beast::get_lowest_layer(tls_stream).assign(Tcp::v6(), socket->get());
    // Released only after assign() has taken the descriptor: if that throws, this owner still
    // closes it, and without the release it would be closed twice.
    socket->release();

    // Must come before the handshake, during which the certificate is checked against this name.
    if (!expect_certificate_of(tls_stream.native_handle(), wanted.host)) return fail("invalid host name");
    TRY(socket_.run_step(
        [&](auto end) { tls_stream.async_handshake(asio::ssl::stream_base::client, std::move(end)); }, wait));

    // Port 8443 of relay.example gives "relay.example:8443"; without a port in the URL the name
    // stands alone.
    const auto host = url.port ? fmt::format("{}:{}", url.host, *url.port) : url.host;
    const auto target = url.query ? url.path + '?' + *url.query : url.path;
    return socket_.handshake(host, target, wait);
  }

  WebSocketConnection<asio::ssl::stream<Tcp::socket>>& socket() { return socket_; }

 private:
  // Before the socket, whose TLS stream was made from it.
  asio::ssl::context tls_;
  WebSocketConnection<asio::ssl::stream<Tcp::socket>> socket_{tls_};
};

WebSocket::WebSocket(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
// Defaulted here, where Connection is a complete type that unique_ptr can delete. A moved-from
// WebSocket holds no connection, so its other methods must not be called.
WebSocket::WebSocket(WebSocket&&) noexcept = default;
WebSocket::~WebSocket() = default;

Result<WebSocket> WebSocket::connect(const Url& url, const NetworkOptions& options, const Wait& wait) {
  if (url.scheme != "wss") return fail("a WebSocket address must begin with wss://");
  auto tls = trusting(options.ca_file);
  if (!tls) return fail("could not set up TLS");
  // Asio calls such as assign() report errors by throwing; these become failed results here.
  try {
    auto connection = std::make_unique<Connection>(std::move(tls));
    TRY(connection->open(url, options, wait));
    return WebSocket(std::move(connection));
  } catch (const std::system_error& error) {
    return fail(error.what());
  } catch (const boost::system::system_error& error) {
    return fail(error.what());
  }
}

Result<std::optional<WebSocketMessage>> WebSocket::receive(const Wait& wait) {
  return connection_->socket().receive(wait);
}

void WebSocket::send(std::string text) {
  connection_->socket().send(std::move(text));
}

void WebSocket::ping() {
  connection_->socket().ping();
}

}  // namespace tavix::net
