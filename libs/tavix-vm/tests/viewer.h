/*
 * A blocking client for the relay tests that writes and parses WebSocket frames by hand, so that a
 * test can also send broken ones. The constructor sends the handshake, and reply must be called
 * before read_frame, because both consume the same stream. Reads give up after test::patience.
 */
#pragma once

#include <string>

#include <tavix/base/big_endian.h>
#include <tavix/os/socket.h>
#include <tavix/testing/testing.h>

namespace tavix::vm {

// A WebSocket client that can also misbehave.
class Viewer {
 public:
  // Sends the sample handshake of RFC 6455, with `headers` added.
  explicit Viewer(std::uint16_t port, std::string_view headers = {})
      : socket_(test::must(os::connect_to_loopback(port))) {
    // Each added header must bring its own line end. The last one here closes the request.
    send(fmt::format("GET /websockify HTTP/1.1\r\nSEC-WEBSOCKET-KEY: dGhlIHNhbXBsZSBub25jZQ==\r\n{}\r\n",
                     headers));
  }

  // Empty when the relay hangs up instead.
  std::string reply() {
    std::string text;
    while (!text.ends_with("\r\n\r\n")) {
      // One byte at a time, so that no part of a frame following the handshake is swallowed.
      const auto byte = socket_.read_exactly(1, Wait::at_most(test::patience));
      if (!byte) break;
      text += *byte;
    }
    return text;
  }

  void send(std::string_view bytes) { test::must(socket_.write_all(bytes)); }

  void send_frame(int opcode, std::string payload) {
    constexpr std::string_view mask = "mask";
    // 0xff is the mask bit plus 127, which announces an eight-byte length whatever the size.
    std::string frame{static_cast<char>(0x80 | opcode), '\xff'};
    append_big_endian<std::uint64_t>(frame, payload.size());
    for (std::size_t index = 0; index < payload.size(); ++index)
      payload[index] = static_cast<char>(payload[index] ^ mask[index % 4]);
    send(frame.append(mask).append(payload));
  }

  std::pair<int, std::string> read_frame() {
    const auto header = read(2);
    // Expects no mask, as servers send none. For example, 82 7e 01 00 means opcode 2 and 256
    // bytes.
    std::uint64_t size = static_cast<unsigned char>(header[1]);
    if (size == 127)
      size = read_big_endian<std::uint64_t>(read(8));
    else if (size == 126)
      size = read_big_endian<std::uint16_t>(read(2));
    return {header[0] & 0x0f, read(size)};
  }

  bool is_hung_up() {
    const auto bytes = socket_.read_some(Wait::at_most(test::patience));
    // An orderly end or a reset counts. Unread data or a timeout gives false, so read expected
    // frames first.
    return bytes ? bytes->empty() : bytes.error().kind() == std::errc::connection_reset;
  }

 private:
  std::string read(std::size_t size) {
    return test::must(socket_.read_exactly(size, Wait::at_most(test::patience)));
  }

  os::Descriptor socket_;
};

}  // namespace tavix::vm
