
/*
 * Serves HTTP/1.1 on a loopback port, with or without TLS, and answers through a handler that the
 * test supplies. One task accepts connections and posts a further task for each of them. That task
 * reads a request, records it, calls the handler and goes on to the next request as long as the
 * response was completed. The stop token of the workers ends the accept loop and shuts open
 * sockets down, which frees tasks blocked in a read or write.
 */
#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <tavix/base/c_handle.h>
#include <tavix/base/mutex.h>
#include <tavix/base/text.h>
#include <tavix/base/workers.h>
#include <tavix/os/descriptor.h>
#include <tavix/testing/http_server.h>
#include <tavix/testing/testing.h>

namespace tavix::test {
namespace {

// One client connection, which is also the Responder that the handler sees. `progress_` links the
// two sides: the handler's calls set it, and finish() decides from it whether the connection can
// go on.
class Connection final : public Responder {
 public:
  // BIO_NOCLOSE leaves the descriptor to its owner, serve(), which must keep it open for as long
  // as this object lives.
  Connection(const os::Descriptor& socket, SSL_CTX* tls, std::stop_token stop)
      : stream_(BIO_new_socket(socket.get(), BIO_NOCLOSE)), stop_(std::move(stop)) {
    // Puts a TLS layer in server mode (the 0) on top of the socket. The handshake then happens
    // within the first read.
    if (tls != nullptr) stream_.reset(BIO_push(BIO_new_ssl(tls, 0), stream_.release()));
  }

  std::optional<ServedRequest> read_request() {
    constexpr std::string_view end_of_head = "\r\n\r\n";
    while (!received_.contains(end_of_head)) {
      if (!receive()) return std::nullopt;
    }
    // Bytes after the head stay in `received_`: they are the start of the body or of the next
    // request.
    const auto head = take(received_.find(end_of_head) + end_of_head.size());
    const auto lines = text::lines(head);
    const auto first = text::split(lines.front(), " ");
    ServedRequest request{.method = std::string(first.at(0)), .target = std::string(first.at(1))};
    for (const auto line : std::span(lines).subspan(1)) {
      if (const auto halves = text::split_once(line, ":")) {
        request.headers.push_back({std::string(halves->before), std::string(text::trim(halves->after))});
      }
    }
    const auto size = text::parse_integer<std::size_t>(request.header("content-length")).value_or(0);
    while (received_.size() < size) {
      if (!receive()) return std::nullopt;
    }
    request.body = take(size);
    // A handler that sends nothing leaves it so, and finish() then ends the connection.
    progress_ = Progress::Unanswered;
    return request;
  }

  // False when the connection cannot serve another request.
  bool finish() {
    // The zero-sized chunk closes a streamed body; without it, the client would wait for more.
    return progress_ == Progress::Streaming ? transmit("0\r\n\r\n") : progress_ == Progress::Answered;
  }

  void send(int status, std::string_view body, std::vector<net::Header> headers) override {
    headers.push_back({"Content-Length", std::to_string(body.size())});
    transmit(head(status, headers).append(body));
    progress_ = Progress::Answered;
  }

  void begin(int status, std::vector<net::Header> headers) override {
    headers.push_back({"Transfer-Encoding", "chunked"});
    transmit(head(status, headers));
    progress_ = Progress::Streaming;
  }

  bool write(std::string_view piece) override {
    // An empty piece must not go out, because a chunk of size zero ends the body. Sizes are in
    // hexadecimal: 26 bytes go out under 1a.
    return piece.empty() || transmit(fmt::format("{:x}\r\n{}\r\n", piece.size(), piece));
  }
  // Makes finish() skip the closing chunk and return false, so the client sees the body cut short.
  void break_off() override { progress_ = Progress::Unanswered; }
  std::stop_token stopping() const override { return stop_; }

 private:
  enum class Progress { Unanswered, Streaming, Answered };

  static std::string head(int status, const std::vector<net::Header>& headers) {
    auto text = fmt::format("HTTP/1.1 {} Status\r\n", status);
    for (const auto& [name, value] : headers) text += fmt::format("{}: {}\r\n", name, value);
    return text + "\r\n";
  }

  bool receive() {
    char buffer[16 * 1024];
    const int size = BIO_read(stream_.get(), buffer, sizeof buffer);
    if (size > 0) received_.append(buffer, static_cast<std::size_t>(size));
    // The end of the stream and an error look the same to the caller.
    return size > 0;
  }

  std::string take(std::size_t size) {
    auto taken = received_.substr(0, size);
    received_.erase(0, size);
    return taken;
  }

  bool transmit(std::string_view bytes) {
    // A write may take just part of the bytes, so the loop drops what was sent and goes on with
    // the rest.
    for (std::size_t sent = 0; !bytes.empty(); bytes.remove_prefix(sent)) {
      if (BIO_write_ex(stream_.get(), bytes.data(), bytes.size(), &sent) != 1) return false;
    }
    return true;
  }

  CHandle<BIO, BIO_free_all> stream_;
  std::stop_token stop_;
  std::string received_;
  Progress progress_ = Progress::Unanswered;
};

}  // namespace

void Responder::hang() const {
  // Wakes early when the server stops, so a hanging handler does not hold up its end.
  SystemClock().sleep_for(1h, stopping());
}

class HttpServer::State {
 public:
  State(Handler handler, const Certificate* certificate) : handler_(std::move(handler)) {
    os::ignore_broken_pipes();
    if (certificate != nullptr) {
      tls.reset(SSL_CTX_new(TLS_server_method()));
      SSL_CTX_use_certificate_chain_file(tls.get(), certificate->file().c_str());
      SSL_CTX_use_PrivateKey_file(tls.get(), certificate->key_file().c_str(), SSL_FILETYPE_PEM);
    }
    // The port is left at zero, so the system picks a free one; getsockname() below writes it back
    // into `address`.
    sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t size = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (bind(listener_.get(), generic, size) != 0 || listen(listener_.get(), SOMAXCONN) != 0 ||
        getsockname(listener_.get(), generic, &size) != 0) {
      throw std::runtime_error("could not listen on loopback");
    }
    port = ntohs(address.sin_port);
    // Comes last because the task uses the context and the listener. Clients can connect before it
    // runs, as the socket already listens.
    workers_.post([this] { accept_connections(); });
  }

  CHandle<SSL_CTX, SSL_CTX_free> tls;
  std::uint16_t port = 0;
  Mutex mutex;
  std::vector<ServedRequest> requests GUARDED_BY(mutex);
  std::atomic<std::size_t> connection_count = 0;

 private:
  void accept_connections() {
    while (os::wait_for({listener_.get()}, Wait::until_stopped(workers_.stopping()))) {
      os::Descriptor socket(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      // The listener does not block, so a client that left between the wait and the accept yields
      // no descriptor here.
      if (!socket) continue;
      ++connection_count;
      workers_.post([this, socket = std::move(socket)] { serve(socket); });
    }
  }

  void serve(const os::Descriptor& socket) {
    const int on = 1;
    // Sends small chunks at once instead of holding them back to join them with later ones.
    setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Declared before the connection, so it also covers the handshake and is still in place while
    // the connection is destroyed.
    const std::stop_callback hang_up(workers_.stopping(), [&] { shutdown(socket.get(), SHUT_RDWR); });
    Connection connection(socket, tls.get(), workers_.stopping());
    while (const auto request = connection.read_request()) {
      {
        // Recorded before the handler runs, so a test that has its response also finds the
        // request. The lock ends first, or a hanging handler would block requests().
        const MutexLock lock(mutex);
        requests.push_back(*request);
      }
      handler_(*request, connection);
      if (!connection.finish()) return;
    }
  }

  Handler handler_;
  os::Descriptor listener_{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
  // Declared last and so destroyed first, while the handler, the listener and the request list
  // that its tasks use still exist.
  Workers workers_;
};

HttpServer::HttpServer(Handler handler, const Certificate* certificate)
    : state_(std::make_unique<State>(std::move(handler), certificate)) {}

HttpServer::~HttpServer() = default;

std::uint16_t HttpServer::port() const {
  return state_->port;
}

std::string HttpServer::url(std::string_view target) const {
  return fmt::format("{}://127.0.0.1:{}{}", state_->tls ? "https" : "http", port(), target);
}

std::vector<ServedRequest> HttpServer::requests() const {
  const MutexLock lock(state_->mutex);
  // Copied under the lock, as connections may add requests while the caller reads.
  return state_->requests;
}

std::size_t HttpServer::connection_count() const {
  // Counts accepted connections, not requests: two requests over one kept connection count once.
  return state_->connection_count;
}

}  // namespace tavix::test
