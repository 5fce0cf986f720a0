#include <deque>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <tavix/base/function_ref.h>
#include <tavix/base/text.h>
#include <tavix/net/websocket.h>

#include "tls_setup.h"

namespace tavix::net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using Tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;

// An address that never answers must leave time for the next.
constexpr Duration address_limit = 10s;

std::unexpected<Error> fail_wait(const Wait& wait) {
  return fail(wait.stopped() ? "stopped" : "timed out");
}

Result<> check(const ErrorCode& error) {
  if (error) return fail(error.message());
  return {};
}

std::string without_brackets(std::string_view host) {
  return std::string(text::trim_end(text::trim_start(host, "["), "]"));
}

}  // namespace

// Every handler runs inside run_until(), on the owner's thread. Those still pending at the end are
// destroyed without being called.
class WebSocket::Connection {
 public:
  explicit Connection(TlsContext tls) : tls_(tls.release()) {
    stream_.read_message_max(max_message_size);
    stream_.auto_fragment(false);
    stream_.text(true);
  }

  Result<> open(const Url& url, const NetworkOptions& options, const Wait& wait) {
    const Endpoint wanted{without_brackets(url.host), url.effective_port()};
    auto socket = open_socket(options.route(wanted), address_limit, wait);
    if (!socket) return wait.stopped() || wait.expired() ? fail_wait(wait) : fail(socket.error().message());
    // Asio needs the right address family only for a socket that it opens itself.
    beast::get_lowest_layer(stream_).assign(Tcp::v6(), socket->get());
    socket->release();

    if (!expect_certificate_of(stream_.next_layer().native_handle(), wanted.host))
      return fail("invalid host name");
    stream_.next_layer().async_handshake(asio::ssl::stream_base::client, EndOfStep{this});
    TRY(check(TRY(await_step(wait))));

    const auto host = url.port ? fmt::format("{}:{}", url.host, *url.port) : url.host;
    const auto target = url.query ? url.path + '?' + *url.query : url.path;
    stream_.async_handshake(host, target, EndOfStep{this});
    return check(TRY(await_step(wait)));
  }

  Result<std::optional<WebSocketMessage>> receive(const Wait& wait) {
    if (!is_reading_ && !failure_ && !received_) start_reading();
    run_until([&] { return received_ || failure_; }, wait);
    if (wait.stopped()) return fail_wait(wait);
    if (!received_) TRY(check(failure_));
    return std::exchange(received_, std::nullopt);
  }

  void send(std::string text) {
    asio::post(context_, [this, text = std::move(text)]() mutable {
      unsent_.push_back(std::move(text));
      if (unsent_.size() == 1) write_next();
    });
  }

  void ping() {
    asio::post(context_, [this] {
      if (std::exchange(is_pinging_, true)) return;
      stream_.async_ping({}, [this](const ErrorCode& error) {
        is_pinging_ = false;
        if (error) failure_ = error;
      });
    });
  }

 private:
  // Ends one step of the opening.
  struct EndOfStep {
    Connection* connection;
    void operator()(const ErrorCode& error) const { connection->step_outcome_ = error; }
  };

  void run_until(FunctionRef<bool()> is_done, const Wait& wait) {
    const std::stop_callback wake(wait.stop, [this] { asio::post(context_, [] {}); });
    while (!is_done() && !wait.stopped() && !wait.expired()) {
      wait.deadline ? context_.run_one_until(*wait.deadline) : context_.run_one();
    }
  }

  Result<ErrorCode> await_step(const Wait& wait) {
    run_until([&] { return step_outcome_.has_value(); }, wait);
    if (!step_outcome_) return fail_wait(wait);
    return *std::exchange(step_outcome_, std::nullopt);
  }

  void start_reading() {
    is_reading_ = true;
    stream_.async_read(buffer_, [this](const ErrorCode& error, std::size_t) {
      is_reading_ = false;
      if (error) {
        failure_ = error;
        return;
      }
      received_ = {.is_text = stream_.got_text(), .bytes = beast::buffers_to_string(buffer_.data())};
      buffer_.clear();
    });
  }

  void write_next() {
    stream_.async_write(asio::buffer(unsent_.front()), [this](const ErrorCode& error, std::size_t) {
      if (error) {
        failure_ = error;
        return;
      }
      unsent_.pop_front();
      if (!unsent_.empty()) write_next();
    });
  }

  // Before the context, whose pending operations point into them.
  beast::flat_buffer buffer_;
  std::deque<std::string> unsent_;  // the first is being written

  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> keep_running_{context_.get_executor()};
  asio::ssl::context tls_;
  beast::websocket::stream<asio::ssl::stream<Tcp::socket>, /*deflateSupported=*/false> stream_{context_,
                                                                                               tls_};

  std::optional<ErrorCode> step_outcome_;
  std::optional<WebSocketMessage> received_;
  ErrorCode failure_;
  bool is_reading_ = false;
  bool is_pinging_ = false;
};

WebSocket::WebSocket(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
WebSocket::WebSocket(WebSocket&&) noexcept = default;
WebSocket::~WebSocket() = default;

Result<WebSocket> WebSocket::connect(const Url& url, const NetworkOptions& options, const Wait& wait) {
  if (url.scheme != "wss") return fail("a WebSocket address must begin with wss://");
  auto tls = trusting(options.ca_file);
  if (!tls) return fail("could not set up TLS");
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
  return connection_->receive(wait);
}

void WebSocket::send(std::string text) {
  connection_->send(std::move(text));
}

void WebSocket::ping() {
  connection_->ping();
}

}  // namespace tavix::net
