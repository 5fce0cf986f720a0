#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <vector>

#include <tavix/base/time.h>
#include <tavix/core/sandbox.h>
#include <tavix/core/workspace_files.h>

namespace tavix::os {
class CommandBatch;
}

namespace tavix::core {

struct LocalSandboxConfig {
  std::filesystem::path workspace;
  // One that is no existing folder is dropped.
  std::vector<SandboxGrant> grants;
  // Kept of each of a command's two output streams.
  std::uint64_t max_output_bytes = 64 * 1024;
  std::uint64_t max_read_bytes = FileLimits().max_read_bytes;
  std::uint64_t max_write_bytes = FileLimits().max_write_bytes;
  Duration timeout = 60s;
  // Ends the commands that are running: the program's quit, and on the host also the turn's cancel.
  std::stop_token stopping;
  // Where the host's commands of one turn are recorded; none on another computer. When `stopping` cuts the
  // turn short, all that they started ends with the sandbox.
  std::shared_ptr<os::CommandBatch> commands;
};

// A VM and a cloud sandbox take the same record and use what applies to them.
using SandboxSettings = LocalSandboxConfig;

// This computer as an agent's sandbox. Files and a command's working folder are confined to the workspace
// and its grants; the command itself runs with all the rights of the user.
Result<std::shared_ptr<SandboxBackend>, SandboxError> make_local_sandbox(const LocalSandboxConfig& config);

SandboxError sandbox_error_from_tool_runtime(const ToolRuntimeError& error);

}  // namespace tavix::core
