/*
 * Makes non-blocking stream sockets and does all waiting outside the socket calls, so that a
 * deadline or a stop can end it. resolve_host() turns a name into raw socket addresses, and
 * connect_to() takes one of them; connect_to_loopback() builds its address itself and skips the
 * lookup. A Listener is bound to loopback alone and hands out connections with the same flags as
 * the other sockets.
 */
#include <condition_variable>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <tavix/base/c_handle.h>
#include <tavix/base/mutex.h>
#include <tavix/os/socket.h>

namespace tavix::os {
namespace {

// Also given to accept4(), since on Linux an accepted connection does not take these flags from
// its listener.
constexpr int socket_flags = SOCK_NONBLOCK | SOCK_CLOEXEC;

sockaddr_in loopback_address(std::uint16_t port) {
  return {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
}

// Accepted connections inherit the options.
SystemResult<Descriptor> tcp_socket(int family = AF_INET) {
  auto socket = TRY(Descriptor::adopt(::socket(family, SOCK_STREAM | socket_flags, 0)));
  // Reusing the address lets a listener bind again while old connections on its port linger;
  // no-delay sends small writes at once. The results are ignored, so a refused option does not
  // cost the socket.
  const int on = 1;
  ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return socket;
}

using Addresses = Result<std::vector<SocketAddress>>;

// Keeps the bytes of a sockaddr of any family; connect_to() reads the family back out of them.
SocketAddress copy_of(const void* address, std::size_t size) {
  return {std::string(static_cast<const char*>(address), size)};
}

Addresses look_up(const std::string& host, std::uint16_t port) {
  // Without a socket type, the resolver could list the same address once for each type. The port
  // is always digits, so no service name is looked up.
  const addrinfo hints{.ai_flags = AI_NUMERICSERV, .ai_family = AF_UNSPEC, .ai_socktype = SOCK_STREAM};
  addrinfo* first = nullptr;
  const int status = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &first);
  if (status != 0) return fail(::gai_strerror(status));
  // Owned only after the status check, as a failed lookup leaves no list to free.
  const CHandle<addrinfo, ::freeaddrinfo> owner(first);
  std::vector<SocketAddress> addresses;
  for (const auto* entry = first; entry; entry = entry->ai_next) {
    addresses.push_back(copy_of(entry->ai_addr, entry->ai_addrlen));
  }
  return addresses;
}

}  // namespace

SystemResult<std::pair<Descriptor, Descriptor>> socket_pair() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | socket_flags, 0, ends) != 0) return fail_system();
  return std::pair(Descriptor(ends[0]), Descriptor(ends[1]));
}

SystemResult<Descriptor> connect_to_loopback(std::uint16_t port, const Wait& wait) {
  const auto address = loopback_address(port);
  return connect_to(copy_of(&address, sizeof address), wait);
}

Addresses resolve_host(const std::string& host, std::uint16_t port, const Wait& wait) {
  // c_str() would end at the NUL and look up a different, shorter name.
  if (host.contains('\0')) return fail("the host name holds a NUL");
  struct Lookup {
    Mutex mutex;
    std::condition_variable_any ended;
    std::optional<Addresses> addresses GUARDED_BY(mutex);
  };
  // The system's resolver cannot be woken, so it gets a thread that may be left behind.
  const auto lookup = std::make_shared<Lookup>();
  // Captures copies and a share of the Lookup, because the thread may outlive this call and its
  // arguments.
  std::thread resolver([lookup, host, port] {
    auto addresses = look_up(host, port);
    const MutexLock lock(lookup->mutex);
    lookup->addresses = std::move(addresses);
    lookup->ended.notify_all();
  });
  MutexLock lock(lookup->mutex);
  const auto deadline = wait.deadline.value_or(std::chrono::steady_clock::time_point::max());
  const auto found = [&]() REQUIRES(lookup->mutex) { return lookup->addresses.has_value(); };
  if (!lock.wait_until(lookup->ended, wait.stop, deadline, found)) {
    // Destroying a thread that is still joinable would end the process. The thread stores its late
    // answer in the shared Lookup, which goes with its last owner.
    resolver.detach();
    return fail(wait.stopped() ? "the lookup was stopped" : "the lookup timed out");
  }
  // Joining with the mutex held cannot deadlock: the answer is visible here only after the thread
  // has released the mutex, and it does not take it again.
  resolver.join();
  return std::move(*lookup->addresses);
}

SystemResult<Descriptor> connect_to(const SocketAddress& target, const Wait& wait) {
  sockaddr_storage address{};
  // Limits the copy to the storage, whatever size the target has. An empty target leaves family 0,
  // for which no socket can be made.
  const auto length = static_cast<socklen_t>(std::min(target.bytes.size(), sizeof address));
  std::memcpy(&address, target.bytes.data(), length);
  auto socket = TRY(tcp_socket(address.ss_family));
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0 &&
      errno != EINPROGRESS) {
    return fail_system();
  }
  // Becoming writable says only that the attempt is over, not that it succeeded. A refused
  // connection shows up in SO_ERROR below.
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
  // Port 0 lets the system choose a free one; getsockname() then overwrites the address, so the
  // Listener carries the real port.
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
    // A connection may be gone between the wait and the accept. These three errors mean waiting
    // again under the same limits; any other result leaves the loop.
    if (connection >= 0 || (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED)) {
      return Descriptor::adopt(connection);
    }
  }
}

}  // namespace tavix::os
