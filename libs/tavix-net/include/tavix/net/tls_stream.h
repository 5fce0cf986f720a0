#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <tavix/base/wait.h>
#include <tavix/net/network.h>

namespace tavix::net {

// The step at which a connection failed.
enum class TlsFailure { Resolve, Connect, Setup, Handshake };

// A TLS connection to a server whose certificate chain and host name have been verified. Used by one thread
// at a time; dropping it closes the connection.
class TlsStream {
 public:
  // `limit` holds for each of the first few addresses of the host, and again for the handshake.
  static Result<TlsStream, ErrorOf<TlsFailure>> connect(const Endpoint& server, const NetworkOptions& options,
                                                        Duration limit, std::stop_token stop);
  TlsStream(TlsStream&&) noexcept;
  ~TlsStream();

  // Empty once the server has closed the stream in good order.
  Result<std::string> read_some(const Wait& wait);
  Result<> write_all(std::string_view bytes, const Wait& wait);

 private:
  class Connection;
  explicit TlsStream(std::unique_ptr<Connection> connection);

  std::unique_ptr<Connection> connection_;
};

}  // namespace tavix::net
