// What a VNC viewer sends the desktop relay: its handshake, then WebSocket frames, answered as the relay
// answers them, until the stream ends or a frame ends the connection.
#include <thread>

#include <tavix/os/socket.h>

#include "viewer_socket.h"

namespace tavix::vm {
namespace {

const RelayOptions options{.window_origins = {"tavix://localhost"}, .stall_limit = 5s};

void serve(os::Descriptor socket) {
  ViewerSocket viewer(std::move(socket), options, {});
  if (!viewer.read_handshake()) return;
  while (true) {
    const auto frame = viewer.read_frame();
    if (!frame) return;
    switch (frame->opcode) {
      case Opcode::Binary: break;
      case Opcode::Ping:
        if (!viewer.write_frame(Opcode::Pong, frame->payload)) return;
        break;
      case Opcode::Pong: break;
      default: return;
    }
  }
}

}  // namespace
}  // namespace tavix::vm

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavix;
  auto sockets = os::socket_pair();
  if (!sockets) __builtin_trap();
  // The viewer writes all and hangs up, whatever the relay has read by then.
  std::jthread viewer([&, socket = std::move(sockets->second)]() mutable {
    socket.write_all({reinterpret_cast<const char*>(data), size}).ignore();
  });
  vm::serve(std::move(sockets->first));
  return 0;
}
