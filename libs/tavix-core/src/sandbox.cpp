#include <tavix/core/sandbox.h>

namespace tavix::core {

SandboxError SandboxError::invalid_arguments(std::string detail) {
  return {SandboxErrorKind::InvalidArguments, "invalid tool arguments: {}", std::move(detail)};
}

SandboxError SandboxError::path_escapes_workspace(std::string_view path) {
  return {SandboxErrorKind::PathEscapesWorkspace, "path escapes workspace: {}", std::string(path)};
}

SandboxError SandboxError::read_only_grant(std::string_view path) {
  return {SandboxErrorKind::ReadOnlyGrant, "read-only grant: {}", std::string(path)};
}

SandboxError SandboxError::filesystem(std::string detail) {
  return {SandboxErrorKind::Filesystem, "filesystem error: {}", std::move(detail)};
}

SandboxError SandboxError::timed_out(std::chrono::nanoseconds limit) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
  return {SandboxErrorKind::TimedOut, "command timed out after {} ms", std::to_string(milliseconds)};
}

SandboxError SandboxError::command_failed(std::string detail) {
  return {SandboxErrorKind::CommandFailed, "command execution failed: {}", std::move(detail)};
}

SandboxError SandboxError::acquire_failed(std::string detail) {
  return {SandboxErrorKind::AcquireFailed, "failed to acquire the sandbox: {}", std::move(detail)};
}

SandboxError SandboxError::not_supported() {
  return {SandboxErrorKind::NotSupported, "not supported by this sandbox backend", {}};
}

Result<CommandRequest, SandboxError> read_command_request(const json::Value& arguments) {
  const auto program = arguments["program"].as_string();
  if (!program) return fail(SandboxError::invalid_arguments("missing string argument: program"));
  CommandRequest request{.program = std::string(*program)};

  if (const auto* args = arguments.find("args"); args && !args->is_array()) {
    return fail(SandboxError::invalid_arguments("argument 'args' must be an array of strings"));
  }
  for (const auto& argument : arguments["args"].elements()) {
    if (!argument.is_string()) {
      return fail(SandboxError::invalid_arguments("argument 'args' must contain only strings"));
    }
    request.args.push_back(argument.string_or());
  }
  if (const auto workdir = arguments["workdir"].as_string()) request.workdir = *workdir;
  return request;
}

}  // namespace tavix::core
