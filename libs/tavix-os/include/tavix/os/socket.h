// Stream sockets. All are non-blocking, so a Wait bounds their reads and writes.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <tavix/os/descriptor.h>

namespace tavix::os {

// Two ends of one stream, of which a child can be given one.
SystemResult<std::pair<Descriptor, Descriptor>> socket_pair();

SystemResult<Descriptor> connect_to_loopback(std::uint16_t port, const Wait& wait = {});

// A host's address with a port, in the system's own form.
struct SocketAddress {
  std::string bytes;
};

// In the order in which they should be tried.
Result<std::vector<SocketAddress>> resolve_host(const std::string& host, std::uint16_t port,
                                                const Wait& wait = {});
SystemResult<Descriptor> connect_to(const SocketAddress& target, const Wait& wait = {});

// A TCP port of 127.0.0.1, open for as long as this lives.
class Listener {
 public:
  // With port 0 the system chooses a free one.
  static SystemResult<Listener> on_loopback(std::uint16_t port = 0);

  std::uint16_t port() const { return port_; }
  SystemResult<Descriptor> accept(const Wait& wait = {}) const;

 private:
  Listener(Descriptor socket, std::uint16_t port) : socket_(std::move(socket)), port_(port) {}

  Descriptor socket_;
  std::uint16_t port_;
};

}  // namespace tavix::os
