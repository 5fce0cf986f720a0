// The client's end of a WebSocket over any stream that Beast can carry it on: the opening handshake, and
// then reading messages, answering pings and writing what was queued. WebSocket puts it over TLS. It has no
// thread of its own: every handler runs inside run_until(), on the owner's thread, and those still pending
// at the end are destroyed without being called. send() and ping() are safe on any thread.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <tavix/base/function_ref.h>
#include <tavix/net/websocket.h>

namespace tavix::net {

template <class Transport>
class WebSocketConnection {
 public:
  using ErrorCode = boost::system::error_code;
  using Stream = boost::beast::websocket::stream<Transport, /*deflateSupported=*/false>;

  // The arguments, after the context, make the transport.
  template <class... Arguments>
  explicit WebSocketConnection(Arguments&&... arguments)
      : stream_(context_, std::forward<Arguments>(arguments)...) {
    stream_.read_message_max(WebSocket::max_message_size);
    stream_.auto_fragment(false);
    stream_.text(true);
  }

  boost::asio::io_context& context() { return context_; }
  Transport& transport() { return stream_.next_layer(); }

  // Starts an operation with a handler that takes an error code, and waits for that handler.
  template <class Start>
  Result<> run_step(Start start, const Wait& wait) {
    start(EndOfStep{this});
    run_until([&] { return step_outcome_.has_value(); }, wait);
    if (!step_outcome_) return fail_wait(wait);
    return check(*std::exchange(step_outcome_, std::nullopt));
  }

  // `host` is what the Host header says, and `target` the path with its query.
  Result<> handshake(const std::string& host, const std::string& target, const Wait& wait) {
    return run_step([&](auto end) { stream_.async_handshake(host, target, std::move(end)); }, wait);
  }

  Result<std::optional<WebSocketMessage>> receive(const Wait& wait) {
    if (!is_reading_ && !failure_ && !received_) start_reading();
    run_until([&] { return received_ || failure_; }, wait);
    if (wait.stopped()) return fail_wait(wait);
    if (!received_) TRY(check(failure_));
    return std::exchange(received_, std::nullopt);
  }

  void send(std::string text) {
    boost::asio::post(context_, [this, text = std::move(text)]() mutable {
      unsent_.push_back(std::move(text));
      if (unsent_.size() == 1) write_next();
    });
  }

  void ping() {
    boost::asio::post(context_, [this] {
      if (std::exchange(is_pinging_, true)) return;
      stream_.async_ping({}, [this](const ErrorCode& error) {
        is_pinging_ = false;
        if (error) failure_ = error;
      });
    });
  }

 private:
  struct EndOfStep {
    WebSocketConnection* connection;
    void operator()(const ErrorCode& error) const { connection->step_outcome_ = error; }
  };

  static std::unexpected<Error> fail_wait(const Wait& wait) {
    return fail(wait.stopped() ? "stopped" : "timed out");
  }

  static Result<> check(const ErrorCode& error) {
    if (error) return fail(error.message());
    return {};
  }

  void run_until(FunctionRef<bool()> is_done, const Wait& wait) {
    const std::stop_callback wake(wait.stop, [this] { boost::asio::post(context_, [] {}); });
    while (!is_done() && !wait.stopped() && !wait.expired()) {
      wait.deadline ? context_.run_one_until(*wait.deadline) : context_.run_one();
    }
  }

  void start_reading() {
    is_reading_ = true;
    stream_.async_read(buffer_, [this](const ErrorCode& error, std::size_t) {
      is_reading_ = false;
      if (error) {
        failure_ = error;
        return;
      }
      received_ = {.is_text = stream_.got_text(), .bytes = boost::beast::buffers_to_string(buffer_.data())};
      buffer_.clear();
    });
  }

  void write_next() {
    stream_.async_write(boost::asio::buffer(unsent_.front()), [this](const ErrorCode& error, std::size_t) {
      if (error) {
        failure_ = error;
        return;
      }
      unsent_.pop_front();
      if (!unsent_.empty()) write_next();
    });
  }

  // Before the context, whose pending operations point into them.
  boost::beast::flat_buffer buffer_;
  std::deque<std::string> unsent_;  // the first is being written

  boost::asio::io_context context_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keep_running_{
      context_.get_executor()};
  Stream stream_;

  std::optional<ErrorCode> step_outcome_;
  std::optional<WebSocketMessage> received_;
  ErrorCode failure_;
  bool is_reading_ = false;
  bool is_pinging_ = false;
};

}  // namespace tavix::net
