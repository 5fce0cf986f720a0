// The commands with which the window manages bots, threads and all around them, one function for each
// topic. They keep no state; whatever they are given must outlive the table.
#pragma once

#include <filesystem>

namespace tavix {

class ChatStore;

namespace approval {
class ApprovalBroker;
}
namespace ipc {
class CommandTable;
}

}  // namespace tavix

namespace tavix::chat {

class ModelConnector;
class RunningThreads;
struct CommandPlugs;

void add_bot_commands(ipc::CommandTable& table, ChatStore& store, const ModelConnector& models,
                      const CommandPlugs& plugs);
void add_provider_commands(ipc::CommandTable& table, ChatStore& store, const ModelConnector& models,
                           const CommandPlugs& plugs);
void add_setting_commands(ipc::CommandTable& table, ChatStore& store);
void add_thread_commands(ipc::CommandTable& table, ChatStore& store);
void add_workspace_commands(ipc::CommandTable& table, const std::filesystem::path& data_folder);
void add_approval_commands(ipc::CommandTable& table, approval::ApprovalBroker& approvals);
void add_routine_commands(ipc::CommandTable& table, ChatStore& store);
void add_overview_commands(ipc::CommandTable& table, ChatStore& store, const RunningThreads& running);

}  // namespace tavix::chat
