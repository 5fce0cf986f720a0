#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <tavix/os/socket.h>

namespace tavix::os {
namespace {

constexpr int socket_flags = SOCK_NONBLOCK | SOCK_CLOEXEC;

sockaddr_in loopback_address(std::uint16_t port) {
  return {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
}

// Accepted connections inherit the options.
SystemResult<Descriptor> tcp_socket() {
  auto socket = TRY(Descriptor::adopt(::socket(AF_INET, SOCK_STREAM | socket_flags, 0)));
  const int on = 1;
  ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return socket;
}

}  // namespace

SystemResult<std::pair<Descriptor, Descriptor>> socket_pair() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | socket_flags, 0, ends) != 0) return fail_system();
  return std::pair(Descriptor(ends[0]), Descriptor(ends[1]));
}

SystemResult<Descriptor> connect_to_loopback(std::uint16_t port, const Wait& wait) {
  auto socket = TRY(tcp_socket());
  const auto address = loopback_address(port);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      errno != EINPROGRESS) {
    return fail_system();
  }
  TRY(wait_for({socket.get(), Watch::For::Writing}, wait));
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return fail_system();
  if (error != 0) return fail_system(error);
  return socket;
}

SystemResult<Listener> Listener::on_loopback(std::uint16_t port) {
  auto socket = TRY(tcp_socket());
  auto address = loopback_address(port);
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  socklen_t size = sizeof address;
  if (::bind(socket.get(), generic, size) != 0 || ::listen(socket.get(), SOMAXCONN) != 0 ||
      ::getsockname(socket.get(), generic, &size) != 0) {
    return fail_system();
  }
  return Listener(std::move(socket), ntohs(address.sin_port));
}

SystemResult<Descriptor> Listener::accept(const Wait& wait) const {
  for (;;) {
    TRY(wait_for({socket_.get()}, wait));
    const int connection = ::accept4(socket_.get(), nullptr, nullptr, socket_flags);
    if (connection >= 0 || (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED)) {
      return Descriptor::adopt(connection);
    }
  }
}

}  // namespace tavix::os
