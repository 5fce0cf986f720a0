#pragma once

#include <string>

#include <tavix/base/result.h>

namespace tavix::mcp {

enum class McpFailure {
  Spawn,
  // The exchange failed below the protocol: the child's pipes, or HTTP.
  Transport,
  Protocol,
  // The server answered with an error.
  Server,
  Config
};

// Its message names the kind of failure and then gives the detail.
class McpError : public ErrorOf<McpFailure> {
 public:
  McpError(McpFailure kind, std::string detail);

  const std::string& detail() const { return detail_; }

 private:
  std::string detail_;
};

template <typename T = void>
using McpResult = Result<T, McpError>;

std::unexpected<McpError> fail_mcp(McpFailure kind, std::string detail);

}  // namespace tavix::mcp
