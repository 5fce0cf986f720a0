#include <tavix/base/log.h>
#include <tavix/base/scope_exit.h>
#include <tavix/base/text.h>
#include <tavix/base/workers.h>
#include <tavix/os/socket.h>
#include <tavix/vm/desktop_relay.h>

#include "gate.h"
#include "viewer_socket.h"

namespace tavix::vm {
namespace {

constexpr Log logger{"tavix_vm::desktop"};

// A page that reconnects may arrive just before its old connection has been seen to end.
constexpr Duration handover_time = 1s;

void pump_guest_frames(RfbLane& lane, ViewerSocket& viewer, const std::stop_token& done) {
  while (!done.stop_requested()) {
    const auto chunk = lane.read(Wait::until_stopped(done));
    if (!chunk) {
      logger.debug("rfb relay guest lane ended: {}", chunk.error().message());
      // The viewer may be gone as well; the relay ends either way.
      viewer.write_frame(Opcode::Close).ignore();
      return;
    }
    if (!chunk->empty() && !viewer.write_frame(Opcode::Binary, *chunk)) return;
  }
}

Result<> pump_viewer_frames(ViewerSocket& viewer, RfbLane& lane) {
  for (;;) {
    const auto frame = TRY(viewer.read_frame());
    switch (frame.opcode) {
      case Opcode::Binary:
        if (auto written = lane.write(frame.payload); !written) {
          logger.debug("rfb relay guest write failed: {}", written.error().message());
          viewer.write_frame(Opcode::Close).ignore();  // as above: the relay ends either way
          return written;
        }
        break;
      case Opcode::Ping: TRY(viewer.write_frame(Opcode::Pong, frame.payload)); break;
      case Opcode::Close: return {};
      case Opcode::Text: return fail("unexpected text frame: {}", text::decode_lossy(frame.payload));
      default: return fail("unsupported opcode {}", std::to_underlying(frame.opcode));
    }
  }
}

class Relay final : public DesktopRelay {
 public:
  Relay(os::Listener listener, OpenLane open_lane, RelayOptions options)
      : listener_(std::move(listener)), open_lane_(std::move(open_lane)), options_(std::move(options)) {
    stopping_ = workers_.stopping();
    workers_.post([this] { accept_loop(); });
  }

  std::uint16_t port() const override { return listener_.port(); }

 private:
  void accept_loop() {
    while (auto client = listener_.accept(Wait::until_stopped(stopping_))) {
      workers_.post([this, socket = std::move(*client)]() mutable {
        if (const auto served = serve_client(std::move(socket)); !served) {
          logger.debug("rfb relay client ended: {}", served.error().message());
        }
      });
    }
  }

  Result<> serve_client(os::Descriptor socket) {
    LinkedStop done(stopping_);
    ViewerSocket viewer(std::move(socket), options_, done.token());
    // Closing a lane can take a while, so the seat is given up before that.
    std::unique_ptr<RfbLane> lane;
    // The seat is taken only after a good request, so that no stranger can keep the window out.
    const auto reply = TRY(viewer.read_handshake());
    const auto seat = seat_.enter(Wait::at_most(handover_time, stopping_));
    if (!seat) return fail("another viewer is connected");
    TRY(viewer.write(reply));

    auto opened = open_lane_(stopping_);
    if (!opened) {
      logger.debug("rfb relay could not open the guest lane: {}", opened.error().message());
      return viewer.write_frame(Opcode::Close);
    }
    lane = std::move(*opened);

    // Whichever direction ends first ends the other.
    Workers pump;
    const ScopeExit end_pump([&] { done.request_stop(); });
    pump.post([&] {
      pump_guest_frames(*lane, viewer, done.token());
      done.request_stop();
    });
    return pump_viewer_frames(viewer, *lane);
  }

  os::Listener listener_;
  const OpenLane open_lane_;
  const RelayOptions options_;
  Gate seat_;
  std::stop_token stopping_;
  // Last, so that its threads have ended before anything they use is destroyed.
  Workers workers_;
};

}  // namespace

Result<std::unique_ptr<DesktopRelay>> DesktopRelay::start(OpenLane open_lane, RelayOptions options) {
  auto listener = TRY(os::Listener::on_loopback());
  return std::make_unique<Relay>(std::move(listener), std::move(open_lane), std::move(options));
}

std::string DesktopRelay::page_url() const {
  return fmt::format("/novnc/tavix.html?host=127.0.0.1&port={}&path=websockify&scale=1&secure=0", port());
}

}  // namespace tavix::vm
