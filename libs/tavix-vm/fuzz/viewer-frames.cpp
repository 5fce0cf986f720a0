// What a VNC viewer sends the desktop relay: its handshake, then WebSocket frames, answered as the relay
// answers them, until the stream ends or a frame ends the connection. The viewer sends what follows the
// first blank line only once the relay has accepted it, as a client of RFC 6455 must.
#include <thread>

#include <tavix/os/socket.h>

#include "viewer_socket.h"

namespace tavix::vm {
namespace {

const RelayOptions options{.window_origins = {"tavix://localhost"}, .stall_limit = 5s};

void serve(os::Descriptor socket) {
  ViewerSocket viewer(std::move(socket), options, {});
  const auto reply = viewer.read_handshake();
  if (!reply || !viewer.write(*reply)) return;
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
  std::string_view frames(reinterpret_cast<const char*>(data), size);
  const auto blank_line = frames.find("\r\n\r\n");
  const auto handshake = frames.substr(0, blank_line == std::string_view::npos ? size : blank_line + 4);
  frames.remove_prefix(handshake.size());
  std::jthread viewer([&, socket = std::move(sockets->second)]() mutable {
    // Without a blank line the request is incomplete, and hanging up ends it.
    if (!socket.write_all(handshake) || blank_line == std::string_view::npos) return;
    std::string reply;
    while (!reply.contains("\r\n\r\n")) {
      const auto piece = socket.read_some();
      if (!piece || piece->empty()) return;
      reply += *piece;
    }
    socket.write_all(frames).ignore();
  });
  vm::serve(std::move(sockets->first));
  return 0;
}
