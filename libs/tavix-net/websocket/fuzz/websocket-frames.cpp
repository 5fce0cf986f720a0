// What a server sends our WebSocket client: its answer to the opening handshake, then frames, read in
// chunks of one size as the network might cut them, on an in-memory stream in place of TLS. The first byte
// picks the size of the chunks. An input that begins with "HTTP/" gives the answer itself, up to its blank
// line, with "{accept}" standing for the key that the client expects; otherwise a good answer comes first.
// The client pings, and answers each message as the relay connection may, until the connection ends.
#include <algorithm>

#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/_experimental/test/stream.hpp>

#include <tavix/base/crypto.h>
#include <tavix/base/encoding.h>
#include <tavix/base/text.h>
#include <tavix/fuzzing/chunks.h>

#include "websocket_connection.h"

namespace tavix::net {
namespace {

namespace asio = boost::asio;
using Transport = boost::beast::test::stream;

constexpr std::string_view good_answer =
    "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Accept: {accept}\r\n\r\n";

std::string accept_of(std::string_view request) {
  constexpr std::string_view header = "Sec-WebSocket-Key: ";
  auto key = request.substr(std::min(request.size(), request.find(header)));
  key.remove_prefix(std::min(key.size(), header.size()));
  key = key.substr(0, key.find("\r\n"));
  return encode_base64(
      crypto::digest(crypto::Hash::Sha1, fmt::format("{}258EAFA5-E914-47DA-95CA-C5AB0DC85B11", key)));
}

void serve(std::string_view answer, std::string_view frames, std::size_t chunk_size) {
  WebSocketConnection<Transport> client;
  auto& client_end = client.transport();
  Transport server(client.context());
  client_end.connect(server);
  client_end.read_size(chunk_size);

  // Answers the request once it is whole, and then hangs up after the frames, though it still takes in
  // what the client writes.
  std::string request;
  asio::async_read_until(server, asio::dynamic_buffer(request), "\r\n\r\n",
                         [&](boost::system::error_code error, std::size_t) {
                           if (error) return;
                           auto reply = text::replace_all(answer, "{accept}", accept_of(request));
                           reply.append(frames);
                           asio::write(server, asio::buffer(reply), error);
                           client_end.close_remote();
                         });
  if (!client.handshake("relay.example", "/ws?role=desktop", Wait::at_most(10s))) return;

  client.ping();
  while (true) {
    const auto received = client.receive(Wait::at_most(10s));
    if (!received) return;
    if (!*received) __builtin_trap();  // the stream has ended, so something must have come
    const auto& message = **received;
    if (message.bytes.size() > WebSocket::max_message_size) __builtin_trap();
    if (message.is_text && !text::is_valid_utf8(message.bytes)) __builtin_trap();
    client.send(fmt::format("{} bytes", message.bytes.size()));
  }
}

}  // namespace
}  // namespace tavix::net

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavix::net;
  if (size == 0) return 0;
  const auto chunk_size = tavix::fuzzing::chunk_size_of(data[0]);
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::string_view answer = good_answer;
  if (rest.starts_with("HTTP/")) {
    const auto blank_line = rest.find("\r\n\r\n");
    answer = rest.substr(0, blank_line == std::string_view::npos ? rest.size() : blank_line + 4);
    rest.remove_prefix(answer.size());
  }
  serve(answer, rest, chunk_size);
  return 0;
}
