#include <tavix/core/local_sandbox.h>

#include "host_runtime.h"

namespace tavix::core {
namespace {

class LocalSandbox final : public SandboxBackend {
 public:
  LocalSandbox(WorkspaceFiles files, HostRuntime host) : files_(std::move(files)), host_(std::move(host)) {}
  LocalSandbox(const LocalSandbox&) = delete;
  ~LocalSandbox() override { host_.end_if_cut_short(); }

  Result<SandboxResult, SandboxError> run_command(const CommandRequest& request) override {
    const auto workdir = request.workdir.value_or(".");
    const auto folder = TRY(files_.resolve(workdir).map_error(sandbox_error_from_tool_runtime));
    if (std::error_code ignored; !is_directory(folder, ignored)) {
      return fail(SandboxError::path_escapes_workspace(workdir));
    }
    return host_.run_process(request, folder);
  }

  Result<std::string, SandboxError> read_file(std::string_view path) override {
    return files_.read_file(path).map_error(sandbox_error_from_tool_runtime);
  }
  Result<std::string, SandboxError> read_file_to_replace(std::string_view path) override {
    return files_.read_file_to_replace(path).map_error(sandbox_error_from_tool_runtime);
  }

  Result<std::uint64_t, SandboxError> write_file(std::string_view path, std::string_view content) override {
    return files_.write_file(path, content).map_error(sandbox_error_from_tool_runtime);
  }

  Result<std::vector<std::string>, SandboxError> list_dir(std::string_view path) override {
    return files_.list_dir(path).map_error(sandbox_error_from_tool_runtime);
  }

  Result<void, SandboxError> pause() override { return fail(SandboxError::not_supported()); }
  Result<void, SandboxError> resume() override { return fail(SandboxError::not_supported()); }
  Result<void, SandboxError> shutdown() override { return {}; }

 private:
  const WorkspaceFiles files_;
  const HostRuntime host_;
};

}  // namespace

Result<std::shared_ptr<SandboxBackend>, SandboxError> make_local_sandbox(const LocalSandboxConfig& config) {
  const FileLimits file_limits{.max_read_bytes = config.max_read_bytes,
                               .max_write_bytes = config.max_write_bytes};
  const HostLimits host_limits{.max_output_bytes = config.max_output_bytes, .timeout = config.timeout};
  auto files =
      TRY(WorkspaceFiles::create(config.workspace, file_limits).map_error(sandbox_error_from_tool_runtime));
  return std::make_shared<LocalSandbox>(std::move(files).with_grants(config.grants),
                                        HostRuntime(host_limits, config.stopping, config.commands));
}

SandboxError sandbox_error_from_tool_runtime(const ToolRuntimeError& error) {
  switch (error.kind()) {
    case ToolRuntimeErrorKind::InvalidArguments: return SandboxError::invalid_arguments(error.detail());
    case ToolRuntimeErrorKind::Filesystem: return SandboxError::filesystem(error.detail());
    case ToolRuntimeErrorKind::PathEscapesWorkspace:
      return SandboxError::path_escapes_workspace(error.detail());
    case ToolRuntimeErrorKind::ReadOnlyGrant: return SandboxError::read_only_grant(error.detail());
    // Refused as a way out or as a write into a read-only grant, but saying why.
    case ToolRuntimeErrorKind::HardLinkOutside:
    case ToolRuntimeErrorKind::HardLinkUnchecked: return {SandboxErrorKind::PathEscapesWorkspace, error};
    case ToolRuntimeErrorKind::HardLinkReadOnly: return {SandboxErrorKind::ReadOnlyGrant, error};
    case ToolRuntimeErrorKind::FileExceedsLimit: break;
  }
  return SandboxError::filesystem(error.message());
}

}  // namespace tavix::core
