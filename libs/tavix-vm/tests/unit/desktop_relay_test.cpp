/*
 * Runs a DesktopRelay on a loopback port, with a Viewer at one end and an EchoLane in place of the
 * desktop at the other. What a viewer sends in a frame is written to its lane, read back out of it
 * and returned in a frame, so one round trip exercises both directions. The lanes count themselves
 * in the fixture's open_lanes, which shows when the relay has let go of one, and the broken flag
 * makes opening a lane fail. A test has to call start first, since that creates the relay.
 */
#include <atomic>

#include <tavix/base/clock.h>
#include <tavix/vm/desktop_relay.h>

#include "../viewer.h"

namespace tavix::vm {
namespace {

using namespace std::string_literals;
using test::must;
using testing::HasSubstr;
using testing::Pair;

constexpr int binary = 2;
constexpr int close = 8;

// Answers with what it was sent, except for two words: "quit" ends it and "flood" makes it talk without end.
class EchoLane final : public RfbLane {
 public:
  explicit EchoLane(std::atomic<int>& open_lanes) : open_lanes_(open_lanes) { ++open_lanes_; }
  ~EchoLane() override { --open_lanes_; }

  Result<> write(std::string_view bytes) override {
    std::string message;
    // The length goes in front because a byte stream does not keep messages apart. With it, read
    // can return exactly what one write was given.
    append_big_endian<std::uint64_t>(message, bytes.size());
    TRY(pipe_.first.write_all(message.append(bytes)));
    return {};
  }

  Result<std::string> read(const Wait& wait) override {
    if (flooding_) return std::string(1 << 20, 'x');
    const auto size = pipe_.second.read_exactly(8, wait);
    // A wait that ends without a header counts as "nothing yet", not as an error. The body is read
    // without a limit, since it was written together with its header.
    if (!size) return std::string();
    auto message = TRY(pipe_.second.read_exactly(read_big_endian<std::uint64_t>(*size)));
    if (message == "quit") return fail("the server has gone");
    // The word itself is still echoed. From the next call on, read returns 1 MiB each time,
    // without looking at the pipe or the wait.
    flooding_ = message == "flood";
    return message;
  }

 private:
  std::atomic<int>& open_lanes_;
  std::pair<os::Descriptor, os::Descriptor> pipe_ = must(os::socket_pair());
  bool flooding_ = false;
};

class DesktopRelayTest : public testing::Test {
 protected:
  std::uint16_t start(Duration stall_limit = test::patience) {
    const auto open_lane = [this](const std::stop_token&) -> Result<std::unique_ptr<RfbLane>> {
      if (broken) return fail("no desktop");
      return std::make_unique<EchoLane>(open_lanes);
    };
    relay = must(DesktopRelay::start(open_lane,
                                     {.window_origins = {"tavix://localhost"}, .stall_limit = stall_limit}));
    return relay->port();
  }

  // Once this returns, the viewer has the seat and a lane.
  static Viewer seated(std::uint16_t port) {
    Viewer viewer(port);
    EXPECT_THAT(viewer.reply(), HasSubstr("101"));
    // The 101 does not prove that a lane is open: it also comes when opening one fails. The echo
    // does prove it.
    viewer.send_frame(binary, "hello");
    EXPECT_THAT(viewer.read_frame(), Pair(binary, "hello"));
    return viewer;
  }

  bool lane_closes() {
    return test::eventually([this] { return open_lanes == 0; });
  }

  std::atomic<bool> broken = false;
  std::atomic<int> open_lanes = 0;
  // Declared last so that it is destroyed first: its callback and its lanes refer to the members
  // above.
  std::unique_ptr<DesktopRelay> relay;
};

TEST_F(DesktopRelayTest, CarriesFramesOfEverySizeForTheWindow) {
  Viewer viewer(start(), "Origin: tavix://localhost\r\nSec-WebSocket-Protocol: binary, base64\r\n");
  EXPECT_EQ(viewer.reply(),
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\nSec-WebSocket-Protocol: binary\r\n\r\n");
  // The edges of the WebSocket length forms: up to 125 fits in the header, 126 to 65535 takes two
  // more bytes, and 65536 needs eight. As send_frame uses the longest form for every size, the
  // edges matter for the frames that come back.
  for (const std::size_t size : {125, 126, 65535, 65536}) {
    viewer.send_frame(binary, std::string(size, 'a'));
    EXPECT_THAT(viewer.read_frame(), Pair(binary, std::string(size, 'a')));
  }
  // A ping with two bytes of payload. Its answer is a pong, opcode 10, with the same payload.
  viewer.send("\x89\x02hi");
  EXPECT_THAT(viewer.read_frame(), Pair(10, "hi"));
}

TEST_F(DesktopRelayTest, RefusesOtherPagesAndOversizedRequests) {
  const auto port = start();
  // The third origin merely begins with the permitted one, so comparing prefixes would not be
  // enough.
  for (const auto& header : {"Origin: https://example.com"s, "origin: null"s,
                             "Origin: tavix://localhost.example.com"s, "Cookie: " + std::string(4096, 'a')}) {
    EXPECT_EQ(Viewer(port, header + "\r\n").reply(), "") << header;
  }
  EXPECT_EQ(open_lanes, 0);
}

TEST_F(DesktopRelayTest, ServesOneViewerAtATimeAndEndsOnBadFrames) {
  const auto port = start();
  // Stays connected to the end of the test without sending anything, and must not take the seat
  // from the viewers below.
  const auto silent_stranger = must(os::connect_to_loopback(port));
  {
    const auto first = seated(port);
    EXPECT_EQ(Viewer(port).reply(), "");
  }
  // In turn: a close frame, a text frame, a continuation with nothing to continue, and a binary
  // frame that declares 0x1000001 bytes, one more than 16 MiB. The s suffix keeps the zero bytes
  // in the strings.
  for (const auto& frame : {"\x88\0"s, "\x81\1a"s, "\x80\0"s, "\x82\x7f\0\0\0\0\1\0\0\1"s}) {
    // There is one seat, so the next viewer would be turned away while the previous lane is still
    // open.
    ASSERT_TRUE(lane_closes());
    auto viewer = seated(port);
    viewer.send(frame);
    EXPECT_TRUE(viewer.is_hung_up());
  }
}

TEST_F(DesktopRelayTest, KeepsASilentViewerButDropsAStalledOne) {
  constexpr Duration stall_limit = 2s;
  const auto port = start(stall_limit);
  auto viewer = seated(port);
  SystemClock().sleep_for(stall_limit + 500ms, {});
  viewer.send_frame(binary, "still here");
  EXPECT_THAT(viewer.read_frame(), Pair(binary, "still here"));

  // Half of a two-byte frame header. Unlike the silence between frames above, an unfinished frame
  // counts as a stall.
  viewer.send("\x82");
  EXPECT_TRUE(viewer.is_hung_up());

  auto never_reads = seated(port);
  never_reads.send_frame(binary, "flood");
  EXPECT_TRUE(lane_closes());
}

TEST_F(DesktopRelayTest, TellsTheViewerWhenThereIsNoDesktop) {
  const auto port = start();
  auto viewer = seated(port);
  viewer.send_frame(binary, "quit");
  EXPECT_THAT(viewer.read_frame(), Pair(close, ""));
  EXPECT_TRUE(viewer.is_hung_up());

  broken = true;
  Viewer late(port);
  EXPECT_THAT(late.reply(), HasSubstr("101"));
  EXPECT_THAT(late.read_frame(), Pair(close, ""));
}

TEST_F(DesktopRelayTest, StopsWhileAViewerIsConnected) {
  auto viewer = seated(start());
  relay.reset();
  // Checked without waiting: the lanes must be gone by the time the relay's destructor returns.
  EXPECT_EQ(open_lanes, 0);
  EXPECT_TRUE(viewer.is_hung_up());
}

}  // namespace
}  // namespace tavix::vm
