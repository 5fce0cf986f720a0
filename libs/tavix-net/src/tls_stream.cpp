/*
 * Carries a byte stream over TLS on a socket that may not be ready when OpenSSL wants it.
 * connect() opens the socket, sets up a session for the host and runs the handshake; read_some()
 * and write_all() then move the data. The handshake, reads and writes share
 * Connection::complete(), which repeats the OpenSSL call, waits on the socket between rounds and
 * turns failures into errors.
 */
#include <openssl/err.h>

#include <tavix/base/function_ref.h>
#include <tavix/net/tls_stream.h>

#include "tls_setup.h"

namespace tavix::net {
namespace {

// The most plaintext that one TLS record can carry, so a read has room for a whole record.
constexpr std::size_t max_record_size = 16 * 1024;

using Session = CHandle<SSL, SSL_free>;

// Null when it cannot be made.
Session new_session(const std::string& host, const std::string& ca_file, const os::Descriptor& socket) {
  const auto context = trusting(ca_file);
  // SSL_new() takes its own reference to the context, which therefore outlives the local handle.
  Session session(context ? SSL_new(context.get()) : nullptr);
  const bool ready =
      session && expect_certificate_of(session.get(), host) && SSL_set_fd(session.get(), socket.get()) == 1;
  return ready ? std::move(session) : nullptr;
}

}  // namespace

class TlsStream::Connection {
 public:
  Connection(os::Descriptor socket, Session session)
      : socket_(std::move(socket)), session_(std::move(session)) {}

  // Repeats an OpenSSL call until the socket lets it finish. False at the orderly end of the stream.
  Result<bool> complete(const Wait& wait, FunctionRef<int(SSL*)> call) {
    // Checked on every round, or a server that never pauses could outrun the deadline.
    while (!wait.stopped() && !wait.expired()) {
      // SSL_get_error() also looks at this thread's error queue, where an old entry would make a
      // good call look failed.
      ERR_clear_error();
      switch (SSL_get_error(session_.get(), call(session_.get()))) {
        case SSL_ERROR_NONE: return true;
        case SSL_ERROR_ZERO_RETURN: return false;
        case SSL_ERROR_WANT_READ: TRY(os::wait_for({socket_.get(), os::Watch::For::Reading}, wait)); break;
        // The direction is OpenSSL's choice, not the caller's: a read may have to write first, for
        // instance during the handshake.
        case SSL_ERROR_WANT_WRITE: TRY(os::wait_for({socket_.get(), os::Watch::For::Writing}, wait)); break;
        default: return fail(take_cause());
      }
    }
    return os::fail_system(wait.stopped() ? std::errc::operation_canceled : std::errc::timed_out);
  }

 private:
  // Leaves the thread's error queue empty for whoever uses OpenSSL next.
  std::string_view take_cause() const {
    // A rejected certificate is named before the queue's general handshake error. With an empty
    // queue the reason is null, and the fallback text is used.
    const auto verdict = SSL_get_verify_result(session_.get());
    const char* reason = verdict == X509_V_OK ? ERR_reason_error_string(ERR_peek_error())
                                              : X509_verify_cert_error_string(verdict);
    ERR_clear_error();
    return reason ? reason : "the connection was lost";
  }

  os::Descriptor socket_;
  // Declared after the socket, so it is freed while the descriptor that it refers to is still
  // open.
  Session session_;
};

TlsStream::TlsStream(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
TlsStream::TlsStream(TlsStream&&) noexcept = default;
TlsStream::~TlsStream() = default;

Result<TlsStream, ErrorOf<TlsFailure>> TlsStream::connect(const Endpoint& server,
                                                          const NetworkOptions& options, Duration limit,
                                                          std::stop_token stop) {
  os::ignore_broken_pipes();
  // The limit counts for each address, and the handshake gets a fresh one. With 10 s, two silent
  // addresses can use up 20 s before a third connects.
  auto socket = TRY(open_socket(options.route(server), limit, Wait::until_stopped(stop)));
  // The certificate must match the host that was asked for, even where the route leads to another
  // endpoint.
  auto session = new_session(server.host, options.ca_file, socket);
  if (!session) return fail(TlsFailure::Setup, "could not set up TLS");

  auto connection = std::make_unique<Connection>(std::move(socket), std::move(session));
  const auto open =
      connection->complete(Wait::at_most(limit, stop), [](SSL* tls) { return SSL_connect(tls); });
  if (!open) return fail(TlsFailure::Handshake, open.error().message());
  if (!*open) return fail(TlsFailure::Handshake, "the server closed the connection");
  return TlsStream(std::move(connection));
}

Result<std::string> TlsStream::read_some(const Wait& wait) {
  std::string bytes(max_record_size, '\0');
  std::size_t size = 0;
  const bool open = TRY(connection_->complete(
      wait, [&](SSL* tls) { return SSL_read_ex(tls, bytes.data(), bytes.size(), &size); }));
  // An empty string therefore means the orderly end of the stream; a successful read has at least
  // one byte.
  bytes.resize(open ? size : 0);
  return bytes;
}

Result<> TlsStream::write_all(std::string_view bytes, const Wait& wait) {
  if (bytes.empty()) return {};
  // Not examined afterwards: without partial writes enabled, OpenSSL reports success only once the
  // whole buffer is written. Repeated calls pass the same pointer and length, as it requires.
  std::size_t written = 0;
  const bool open = TRY(connection_->complete(
      wait, [&](SSL* tls) { return SSL_write_ex(tls, bytes.data(), bytes.size(), &written); }));
  if (!open) return fail("the server closed the connection");
  return {};
}

}  // namespace tavix::net
