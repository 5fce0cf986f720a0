#include "host_tools/host_workspace.h"

#include <tavix/base/text.h>
#include <tavix/core/local_sandbox.h>
#include <tavix/os/command_ledger.h>
#include <tavix/os/files.h>

namespace tavix::host_tools {

os::Path workspaces_folder(const os::Path& data_folder) {
  return data_folder / "workspaces";
}

os::Path workspace_folder(const os::Path& data_folder, Uuid agent_id) {
  return workspaces_folder(data_folder) / agent_id.to_string();
}

Result<os::Path> workspace_dir(const os::Path& data_folder, Uuid agent_id) {
  auto folder = workspace_folder(data_folder, agent_id);
  TRY(os::create_private_folders(folder).context("failed to create workspace: "));
  return folder;
}

Result<std::shared_ptr<core::SandboxBackend>> host_workspace_sandbox(os::Path workspace,
                                                                     std::vector<core::SandboxGrant> grants,
                                                                     std::stop_token stopping,
                                                                     os::CommandLedger* ledger) {
  const core::LocalSandboxConfig config{.workspace = std::move(workspace),
                                        .grants = std::move(grants),
                                        .stopping = std::move(stopping),
                                        .commands = ledger ? ledger->batch() : nullptr};
  return TRY(core::make_local_sandbox(config));
}

Result<std::string> read_file_metric_source(const os::Path& workspace, std::vector<core::SandboxGrant> grants,
                                            std::string_view source) {
  constexpr std::string_view failure = "source";

  const auto path = text::trim(text::strip_prefix(source, "file:").value_or(source));
  TRY(os::create_private_folders(workspace).or_fail(failure));
  const auto sandbox = TRY(host_workspace_sandbox(workspace, std::move(grants), {}).or_fail(failure));
  return sandbox->read_file(path).or_fail(failure);
}

}  // namespace tavix::host_tools
