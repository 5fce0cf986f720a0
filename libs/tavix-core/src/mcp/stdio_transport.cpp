#include <array>

#include <tavix/base/text.h>
#include <tavix/os/process.h>

#include "error_tail.h"
#include "messages.h"
#include "transport.h"

namespace tavix::mcp {
namespace {

// A dying process closes its three pipes one after the other.
constexpr auto exit_grace = 1s;

// One message a line, in both directions.
class StdioTransport final : public Transport {
 public:
  StdioTransport(os::Child child, const KnownSecrets* secrets)
      : child_(std::move(child)), errors_(child_.errors(), secrets) {}

  McpResult<Reply> exchange(std::uint64_t id, std::string request, const std::stop_token& stop) override {
    TRY(notify(std::move(request), stop));
    return read_reply(id, Wait::until_stopped(stop)).map_error([&](const McpError& error) {
      return explained(error);
    });
  }

  McpResult<> notify(std::string notification, const std::stop_token& stop) override {
    // A message that a stop cut short is ended first, so that this one stands on a line of its own. The
    // server reads an unfinished call as a line that is not JSON, and does not run it.
    if (line_open_) notification.insert(0, 1, '\n');
    notification += '\n';
    return write(notification, Wait::until_stopped(stop));
  }

 private:
  // Reads meanwhile: a server that is stuck writing would never take the rest of a large request.
  McpResult<> write(std::string_view bytes, const Wait& wait) {
    while (true) {
      const auto written = child_.input().write_some(bytes);
      if (!written) return fail(write_failure(written.error()));
      if (*written > 0) line_open_ = bytes[*written - 1] != '\n';
      bytes.remove_prefix(*written);
      if (bytes.empty()) return {};

      std::array watches{os::Watch{child_.input().get(), os::Watch::For::Writing},
                         os::Watch{output_ended_ ? -1 : child_.output().get()}};
      TRY(os::wait_for_any(watches, wait).map_error(transport_error));
      if (watches[1].ready) TRY(receive(wait));
    }
  }

  // Whether an exit shows in the write or in the read after it is chance, so both report it alike.
  McpError write_failure(const Error& cause) {
    return child_.wait(Wait::at_most(exit_grace)) ? explained(closed_output()) : transport_error(cause);
  }

  McpResult<Reply> read_reply(std::uint64_t id, const Wait& wait) {
    for (int junk_lines = 0;;) {
      const auto line = TRY(read_line(wait));
      if (auto reply = TRY(reply_in_line(id, line, junk_lines))) return std::move(*reply);
    }
  }

  McpResult<std::string> read_line(const Wait& wait) {
    while (true) {
      if (const auto line = lines_.next_line()) return std::string(*line);
      if (output_ended_ && lines_.pending() > 0) return lines_.take_rest();
      if (output_ended_) return fail(closed_output());
      TRY(receive(wait));
    }
  }

  McpResult<> receive(const Wait& wait) {
    if (lines_.pending() > max_message_size) {
      return fail_mcp(McpFailure::Transport,
                      fmt::format("MCP server sent a message of over {} bytes", max_message_size));
    }
    const auto piece = TRY(child_.output().read_some(wait).map_error(transport_error));
    output_ended_ = piece.empty();
    lines_.feed(piece);
    return {};
  }

  McpError closed_output() {
    errors_.wait_for_end(exit_grace);
    return {McpFailure::Transport, "MCP server closed stdout"};
  }

  McpError explained(const McpError& error) {
    const auto tail = errors_.text();
    return tail.empty() ? error : McpError(error.kind(), error.detail() + "; server stderr: " + tail);
  }

  os::Child child_;
  ErrorTail errors_;
  LineSplitter lines_;
  bool output_ended_ = false;
  // The last message written is missing its end.
  bool line_open_ = false;
};

}  // namespace

McpResult<std::unique_ptr<Transport>> open_stdio_transport(const McpServerSpec& spec,
                                                           const KnownSecrets* secrets) {
  auto environment = os::current_environment();
  for (const auto& [name, value] : spec.env) environment.insert_or_assign(name, value);
  auto child = os::Child::start({.program = spec.command,
                                 .arguments = spec.args,
                                 .environment = std::move(environment),
                                 .input = os::Stream::Pipe});
  if (!child) {
    return fail_mcp(McpFailure::Spawn,
                    fmt::format("failed to start {} ({})", spec.command, child.error().message()));
  }
  return std::make_unique<StdioTransport>(std::move(*child), secrets);
}

}  // namespace tavix::mcp
