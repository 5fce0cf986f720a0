// The WebSocket server between the live view's noVNC page and a desktop's VNC server.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include <tavix/base/result.h>
#include <tavix/base/wait.h>

namespace tavix::vm {

// One connection to a VNC server, closed by letting go of it. One thread reads while another writes.
class RfbLane {
 public:
  virtual ~RfbLane() = default;

  virtual Result<> write(std::string_view bytes) = 0;
  // The next chunk, or no bytes when the wait ends first. A failure means that the lane is gone.
  virtual Result<std::string> read(const Wait& wait) = 0;
};

// Called for each viewer. The token asks it to give up, because the relay is stopping.
using OpenLane = std::function<Result<std::unique_ptr<RfbLane>>(const std::stop_token&)>;

struct RelayOptions {
  // VNC has no password, so only these pages may connect, besides programs that send no Origin.
  std::vector<std::string> window_origins;
  // For a handshake, a frame that has begun and a frame being sent. A viewer may be silent for ever.
  Duration stall_limit = 30s;
};

// Listens on loopback and serves one viewer at a time, on threads of its own, until it is destroyed.
class DesktopRelay {
 public:
  static Result<std::unique_ptr<DesktopRelay>> start(OpenLane open_lane, RelayOptions options);
  virtual ~DesktopRelay() = default;

  virtual std::uint16_t port() const = 0;
  // The live view's page, as a path on the window's own origin.
  std::string page_url() const;
};

}  // namespace tavix::vm
