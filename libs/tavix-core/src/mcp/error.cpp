#include <tavix/mcp/error.h>

namespace tavix::mcp {
namespace {

const char* opening(McpFailure kind) {
  switch (kind) {
    case McpFailure::Spawn: return "failed to spawn MCP server: ";
    case McpFailure::Transport: return "MCP transport error: ";
    case McpFailure::Protocol: return "MCP protocol error: ";
    case McpFailure::Server: return "MCP server error ";
    case McpFailure::Config: return "invalid MCP config: ";
  }
  std::unreachable();
}

}  // namespace

McpError::McpError(McpFailure kind, std::string detail)
    : ErrorOf(kind, opening(kind) + detail), detail_(std::move(detail)) {}

std::unexpected<McpError> fail_mcp(McpFailure kind, std::string detail) {
  return fail(McpError(kind, std::move(detail)));
}

}  // namespace tavix::mcp
