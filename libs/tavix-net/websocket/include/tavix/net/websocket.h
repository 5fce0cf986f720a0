#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <tavix/base/wait.h>
#include <tavix/net/network.h>
#include <tavix/net/url.h>

namespace tavix::net {

struct WebSocketMessage {
  bool is_text = true;
  std::string bytes;
};

// The client's end of a WebSocket over TLS. It has no thread of its own: its owner calls receive() in a
// loop, and that also writes what was queued and answers pings. Destroying it drops the connection, with
// whatever is still queued.
class WebSocket {
 public:
  // A larger message ends the connection.
  static constexpr std::size_t max_message_size = 16 * 1024 * 1024;

  // The scheme must be "wss". The wait covers the name lookup and both handshakes.
  static Result<WebSocket> connect(const Url& url, const NetworkOptions& options, const Wait& wait);
  WebSocket(WebSocket&&) noexcept;
  ~WebSocket();

  // Nothing when the deadline came first, which loses nothing. Fails once the connection has ended, and
  // after a stop request even if a message is ready.
  Result<std::optional<WebSocketMessage>> receive(const Wait& wait);

  // These only queue, and are safe on any thread. Texts leave in the order they were queued.
  void send(std::string text);
  void ping();

 private:
  class Connection;

  explicit WebSocket(std::unique_ptr<Connection> connection);

  std::unique_ptr<Connection> connection_;
};

}  // namespace tavix::net
