// The place where an agent's commands and file tools run: this computer, a local VM or a cloud sandbox.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/core/detailed_error.h>
#include <tavix/json/value.h>

namespace tavix::core {

struct CommandRequest {
  std::string program;
  std::vector<std::string> args;
  // Absent for the backend's default.
  std::optional<std::string> workdir;
  // The turn's cancel: a VM then ends the command with all that it started and answers at once. The host
  // has its own, and a cloud sandbox has no way to end a command.
  std::stop_token stop;
};

// The outcome of a command that ran, well or not.
struct SandboxResult {
  // Absent when the backend has none.
  std::optional<std::int64_t> exit_code;
  std::string standard_output;
  std::string standard_error;
  bool success = false;
  // Only the beginning of the output was kept.
  bool truncated = false;
};

enum class SandboxErrorKind {
  InvalidArguments,
  PathEscapesWorkspace,
  ReadOnlyGrant,
  Filesystem,
  TimedOut,
  CommandFailed,
  AcquireFailed,
  NotSupported,
};

class SandboxError : public DetailedError<SandboxErrorKind> {
 public:
  static SandboxError invalid_arguments(std::string detail);
  static SandboxError path_escapes_workspace(std::string_view path);
  static SandboxError read_only_grant(std::string_view path);
  static SandboxError filesystem(std::string detail);
  static SandboxError timed_out(std::chrono::nanoseconds limit);
  static SandboxError command_failed(std::string detail);
  static SandboxError acquire_failed(std::string detail);
  static SandboxError not_supported();

  using DetailedError::DetailedError;
};

// Reads the arguments of a computer.run call: "program", "args" and "workdir".
Result<CommandRequest, SandboxError> read_command_request(const json::Value& arguments);

// Held by std::shared_ptr. Any thread may call any operation, also at the same time.
class SandboxBackend {
 public:
  virtual ~SandboxBackend() = default;

  // A command that ran and failed is a result, not an error.
  virtual Result<SandboxResult, SandboxError> run_command(const CommandRequest& request) = 0;
  virtual Result<std::string, SandboxError> read_file(std::string_view path) = 0;
  // The file whole, up to the size that write_file accepts even where read_file gives less: so that a write
  // that replaces it can first see what it holds. As read_file where the two limits are one.
  virtual Result<std::string, SandboxError> read_file_to_replace(std::string_view path) {
    return read_file(path);
  }
  // Creates or replaces the file and returns the number of bytes written.
  virtual Result<std::uint64_t, SandboxError> write_file(std::string_view path, std::string_view content) = 0;
  virtual Result<std::vector<std::string>, SandboxError> list_dir(std::string_view path) = 0;

  // Stops the place between turns without losing its state, and continues it. May be NotSupported.
  virtual Result<void, SandboxError> pause() = 0;
  virtual Result<void, SandboxError> resume() = 0;
  // Releases the place for good.
  virtual Result<void, SandboxError> shutdown() = 0;
};

}  // namespace tavix::core
