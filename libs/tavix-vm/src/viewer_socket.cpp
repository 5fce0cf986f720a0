/*
 * Speaks the server's half of the WebSocket protocol over a socket. read_handshake() turns the
 * upgrade request into a reply that the caller sends with write(); after that, read_frame() and
 * write_frame() carry one frame each. Writes share a mutex so that frames from several threads do
 * not mix. Waits end on the stop token and, but for the wait for a frame's first byte, on the
 * stall limit too.
 */
#include "viewer_socket.h"

#include <algorithm>

#include <tavix/base/big_endian.h>
#include <tavix/base/crypto.h>
#include <tavix/base/encoding.h>
#include <tavix/base/text.h>

namespace tavix::vm {
namespace {

constexpr std::size_t max_request_bytes = 4096;
constexpr std::uint64_t max_frame_bytes = std::uint64_t{16} << 20;
// Fixed by RFC 6455. The client hashes its key with the same text and drops the connection if the
// reply differs.
constexpr std::string_view accept_suffix = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

constexpr std::uint8_t final_bit = 0x80;
constexpr std::uint8_t mask_bit = 0x80;
constexpr std::uint8_t two_byte_length = 126;
constexpr std::uint8_t eight_byte_length = 127;

// The first match wins. The result is a view into the request, which must outlive it.
std::optional<std::string_view> find_header(std::string_view request, std::string_view name) {
  for (const auto line : text::lines(request)) {
    const auto halves = text::split_once(line, ":");
    if (halves && text::equals_ignoring_ascii_case(halves->before, name)) return text::trim(halves->after);
  }
  return std::nullopt;
}

}  // namespace

ViewerSocket::ViewerSocket(os::Descriptor socket, const RelayOptions& options, std::stop_token stop)
    : socket_(std::move(socket)), options_(options), stop_(std::move(stop)) {}

Result<std::string> ViewerSocket::read_handshake() {
  const auto wait = unless_stalled();
  std::string received;
  while (!received.contains("\r\n\r\n")) {
    // Reads ask for no more than the room left, so the size can reach the limit but not pass it.
    if (received.size() == max_request_bytes) return fail("oversized request");
    const auto chunk = TRY(socket_.read_some(wait, max_request_bytes - received.size()));
    if (chunk.empty()) return fail("closed before headers");
    received += chunk;
  }
  const auto request = text::decode_lossy(received);

  const auto origin = find_header(request, "origin");
  if (origin && std::ranges::find(options_.window_origins, *origin) == options_.window_origins.end()) {
    return fail("origin is not allowed: {}", *origin);
  }
  const auto key = find_header(request, "sec-websocket-key");
  if (!key) return fail("missing websocket key");

  auto reply = fmt::format(
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
      "Upgrade\r\nSec-WebSocket-Accept: {}\r\n",
      encode_base64(crypto::digest(crypto::Hash::Sha1, fmt::format("{}{}", *key, accept_suffix))));
  const auto protocols = find_header(request, "sec-websocket-protocol").value_or("");
  // A client may offer several, and the first is taken: "binary, base64" gives "binary". Without
  // the header nothing is added.
  if (const auto first = text::trim(protocols.substr(0, protocols.find(','))); !first.empty()) {
    reply += fmt::format("Sec-WebSocket-Protocol: {}\r\n", first);
  }
  return reply + "\r\n";
}

Result<> ViewerSocket::write(std::string_view bytes) {
  const std::lock_guard lock(write_mutex_);
  TRY(socket_.write_all(bytes, unless_stalled()));
  return {};
}

Result<Frame> ViewerSocket::read_frame() {
  // A viewer may be silent for as long as it likes between frames, but a frame once begun must
  // keep coming.
  const auto first = read_big_endian<std::uint8_t>(TRY(socket_.read_exactly(1, Wait::until_stopped(stop_))));
  const auto wait = unless_stalled();
  const auto second = read_big_endian<std::uint8_t>(TRY(socket_.read_exactly(1, wait)));

  // The top bit says whether a mask follows: 0x85 is a masked payload of 5 bytes.
  std::uint64_t length = second & ~mask_bit;
  if (length == two_byte_length) {
    length = read_big_endian<std::uint16_t>(TRY(socket_.read_exactly(2, wait)));
  } else if (length == eight_byte_length) {
    length = read_big_endian<std::uint64_t>(TRY(socket_.read_exactly(8, wait)));
  }
  // Checked before the payload is read, as the length is merely what the other end claims.
  if (length > max_frame_bytes) return fail("frame too large");

  const auto mask = TRY(socket_.read_exactly((second & mask_bit) != 0 ? 4 : 0, wait));
  auto payload = TRY(socket_.read_exactly(length, wait));
  if (!mask.empty()) {
    for (std::size_t index = 0; index < payload.size(); ++index)
      payload[index] = static_cast<char>(payload[index] ^ mask[index % 4]);
  }
  return Frame{static_cast<Opcode>(first & 0x0f), std::move(payload)};
}

Result<> ViewerSocket::write_frame(Opcode opcode, std::string_view payload) {
  std::string frame;
  append_big_endian<std::uint8_t>(frame, final_bit | std::to_underlying(opcode));
  // 125 bytes fit the length byte itself, 126 go out as 126 and then 00 7e, and 65536 as 127 and
  // then eight bytes. The mask bit stays clear, as the protocol demands of a server.
  if (payload.size() < two_byte_length) {
    append_big_endian(frame, static_cast<std::uint8_t>(payload.size()));
  } else if (payload.size() <= 0xffff) {
    append_big_endian(frame, two_byte_length);
    append_big_endian(frame, static_cast<std::uint16_t>(payload.size()));
  } else {
    append_big_endian(frame, eight_byte_length);
    append_big_endian<std::uint64_t>(frame, payload.size());
  }
  return write(frame.append(payload));
}

}  // namespace tavix::vm
