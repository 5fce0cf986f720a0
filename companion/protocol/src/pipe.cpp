/*
 * Makes the socket on which the two programs meet and passes messages over it. The server binds a
 * name made from the session id and takes one connection, while the client retries until that name
 * answers. Both reach it through Address. SOCK_SEQPACKET keeps the bounds of each message, so
 * receive_message can judge one by its size.
 */
#include "skerv/pipe.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <tavix/base/clock.h>
#include <tavix/base/scope_exit.h>

#include "context/identity.h"
#include "skerv/pairing.h"

namespace tavix::skerv {
namespace {

constexpr auto retry_pause = 20ms;

std::string pipe_name(std::string_view session_id) {
  return fmt::format("tavix-skerv-{}", session_id);
}

// A socket's path may be only 107 bytes long, so it goes through a descriptor of the folder.
struct Address {
  static Result<Address> of(std::string_view session_id) {
    const auto folder = TRY(context::app_data_dir());
    Address address;
    address.folder = TRY(os::Descriptor::adopt(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)));
    // With descriptor 7 and 32 digits this is 16 + 12 + 32 = 60 bytes, however long the folder's
    // own path is. The copy adds no terminator; the zeros already in sun_path end it.
    fmt::format("/proc/self/fd/{}/{}", address.folder.get(), pipe_name(session_id))
        .copy(address.name.sun_path, sizeof address.name.sun_path - 1);
    return address;
  }

  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&name); }

  // Has to stay open as long as the name is in use, because the name contains its number.
  os::Descriptor folder;
  sockaddr_un name{.sun_family = AF_UNIX};
};

os::SystemResult<os::Descriptor> open_socket() {
  return os::Descriptor::adopt(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

}  // namespace

Result<os::Descriptor> accept_one_client(std::string_view session_id, const std::stop_token& cancel) {
  const auto address = TRY(Address::of(session_id));
  const auto listener = TRY(open_socket());
  if (bind(listener.get(), address.get(), sizeof address.name) != 0) return os::fail_system();
  // Set up only after bind has succeeded: when the name is taken, the socket of the other server
  // must stay. Removing the name does not disturb the accepted connection.
  const ScopeExit unbind([&] { remove_pipe(session_id); });
  if (listen(listener.get(), 1) != 0) return os::fail_system();
  TRY(os::wait_for({listener.get()}, Wait::at_most(step_limit, cancel)));
  return os::Descriptor::adopt(accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
}

Result<os::Descriptor> connect_to_server(std::string_view session_id, const std::stop_token& cancel) {
  const auto address = TRY(Address::of(session_id));
  auto pipe = TRY(open_socket());
  SystemClock clock;
  for (const auto wait = Wait::at_most(step_limit);
       connect(pipe.get(), address.get(), sizeof address.name) != 0;) {
    // The name may not be bound yet, may be bound but not listening, or may have a full queue.
    // These pass with time; other errors do not.
    if (errno != ENOENT && errno != ECONNREFUSED && errno != EAGAIN) return os::fail_system();
    // The pause of 20 ms allows about 250 tries in 5 s. The wait knows nothing of `cancel`, so a
    // stop is noticed in the sleep.
    if (wait.expired() || !clock.sleep_for(retry_pause, cancel)) return fail("no server came");
  }
  return pipe;
}

void remove_pipe(std::string_view session_id) {
  // A pipe left behind bears the name of a session that has ended, which no one opens again.
  if (const auto folder = pairing_folder()) os::remove_file(*folder / pipe_name(session_id)).ignore();
}

Result<> send_message(const os::Descriptor& pipe, std::string_view message, const std::stop_token& cancel) {
  if (cancel.stop_requested()) return fail("cancelled");
  return pipe.write_all(message, Wait::at_most(step_limit, cancel));
}

Result<std::string> receive_message(const os::Descriptor& pipe, std::size_t size,
                                    const std::stop_token& cancel) {
  // Asking for one byte more exposes a longer message: when 8 are expected, one of 20 arrives as 9
  // and is refused. A closed connection gives an empty message, which fails too.
  auto message = TRY(pipe.read_some(Wait::at_most(step_limit, cancel), size + 1));
  if (message.size() != size) return fail("a message of the wrong size");
  return message;
}

}  // namespace tavix::skerv
