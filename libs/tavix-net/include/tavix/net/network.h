#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/result.h>

namespace tavix::net {

struct Endpoint {
  std::string host;
  std::uint16_t port = 0;

  bool operator==(const Endpoint&) const = default;
};

// Sends connections for one endpoint to another; the certificate is still checked against the first.
struct ConnectTo {
  Endpoint from;
  Endpoint to;

  // HOST:PORT:ADDRESS:PORT
  static Result<ConnectTo> parse(std::string_view text);
};

// How every client reaches the network. The installed program uses the defaults; tests reach real
// host names on loopback through these and loosen no check.
struct NetworkOptions {
  // Trusted in place of the system's authorities, unless empty.
  std::string ca_file;
  std::vector<ConnectTo> connect_to;

  Endpoint route(const Endpoint& wanted) const;
};

}  // namespace tavix::net
