// What an MCP server writes back, read by the rules of both transports: as a child's output, one message a
// line, cut into chunks as a pipe might cut it, and as an HTTP body of JSON or of events. Each reply found
// is read as the client reads the answer to tools/list, and one that the reader refuses is searched for the
// tool at fault. The first byte gives the size of the chunks, which
// must not change the replies found.
#include <tavix/base/line_splitter.h>
#include <tavix/mcp/client.h>

#include "messages.h"

namespace tavix::mcp {
namespace {

void read_result(McpResult<Reply> reply) {
  if (!reply) return;
  if (const auto* const refused = std::get_if<UnreadableReply>(&*reply)) unreadable_tool(*refused);
  const auto result = result_of(std::move(*reply));
  if (!result) return;
  if (const auto* const listed = result->find("tools")) {
    if (const auto tools = json::from_value<std::vector<McpTool>>(*listed)) {
      for (const auto& tool : *tools) tool.is_read_only();
    }
  }
}

// Replies to requests 1, 2, 3 and so on, each awaited in turn, as a client sends them; gives them all.
std::string read_lines(std::string_view output, std::size_t chunk_size) {
  std::string replies;
  LineSplitter lines;
  std::uint64_t id = 1;
  int junk_lines = 0;
  const auto take = [&](std::string_view line) {
    auto reply = reply_in_line(id, line, junk_lines);
    if (!reply) {
      replies += reply.error().detail();
      return false;
    }
    if (*reply) {
      const auto* const read = std::get_if<json::Value>(&**reply);
      replies += (read ? read->dump() : std::get<UnreadableReply>(**reply).cause) + '\n';
      read_result(std::move(**reply));
      ++id;
      junk_lines = 0;
    }
    return true;
  };
  while (!output.empty()) {
    lines.feed(output.substr(0, chunk_size));
    output.remove_prefix(std::min(chunk_size, output.size()));
    while (const auto line = lines.next_line()) {
      if (!take(*line)) return replies;
    }
  }
  if (lines.pending() > 0) take(lines.take_rest());
  return replies;
}

}  // namespace
}  // namespace tavix::mcp

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavix::mcp;
  if (size == 0) return 0;
  const std::size_t chunk_size = data[0] < 128 ? data[0] % 16 + 1 : 4096;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (read_lines(body, chunk_size) != read_lines(body, body.size() + 1)) __builtin_trap();
  read_result(reply_in_events(1, body));
  read_result(reply_in_json(body));
  return 0;
}
