// An agent's workspace folder on this machine, as the computer that its tools run on.
#pragma once

#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/uuid.h>
#include <tavix/core/sandbox.h>
#include <tavix/core/workspace_files.h>

namespace tavix::os {
class CommandLedger;
}

namespace tavix::host_tools {

// The folder of all agents' workspaces.
std::filesystem::path workspaces_folder(const std::filesystem::path& data_folder);
// It exists from the agent's first turn on. The id is a Uuid so that no caller's text can lead elsewhere.
std::filesystem::path workspace_folder(const std::filesystem::path& data_folder, Uuid agent_id);
// The same folder, created if it is missing.
Result<std::filesystem::path> workspace_dir(const std::filesystem::path& data_folder, Uuid agent_id);

// `stopping` ends the commands that are running, when the program quits or the turn is cancelled. The
// ledger, where there is one, records them as one batch, and then a cancel also ends what they left.
Result<std::shared_ptr<core::SandboxBackend>> host_workspace_sandbox(std::filesystem::path workspace,
                                                                     std::vector<core::SandboxGrant> grants,
                                                                     std::stop_token stopping,
                                                                     os::CommandLedger* ledger = nullptr);

// The text of the file that a metric's source names, with or without "file:" in front. Whatever goes wrong,
// the failure is "source".
Result<std::string> read_file_metric_source(const std::filesystem::path& workspace,
                                            std::vector<core::SandboxGrant> grants, std::string_view source);

}  // namespace tavix::host_tools
