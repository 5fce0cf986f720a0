#pragma once

#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>

#include <tavix/os/descriptor.h>
#include <tavix/vm/desktop_relay.h>

namespace tavix::vm {

enum class Opcode : std::uint8_t { Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

struct Frame {
  Opcode opcode = Opcode::Binary;
  std::string payload;
};

// The server's end of a WebSocket (RFC 6455), as far as a VNC viewer uses it.
// One thread reads; any thread may write.
class ViewerSocket {
 public:
  ViewerSocket(os::Descriptor socket, const RelayOptions& options, std::stop_token stop);

  // Reads and checks the request, and gives the reply that accepts it without sending it.
  Result<std::string> read_handshake();
  Result<> write(std::string_view bytes);

  Result<Frame> read_frame();
  Result<> write_frame(Opcode opcode, std::string_view payload = {});

 private:
  Wait unless_stalled() const { return Wait::at_most(options_.stall_limit, stop_); }

  os::Descriptor socket_;
  const RelayOptions& options_;
  std::stop_token stop_;
  std::mutex write_mutex_;
};

}  // namespace tavix::vm
