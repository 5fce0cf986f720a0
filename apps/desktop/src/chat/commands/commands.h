// The commands with which the window manages bots, threads and all around them, one function for each
// topic. They keep no state; whatever they are given must outlive the table.
#pragma once

#include <filesystem>

namespace tavix {

class ChatStore;
class MemoryStore;

namespace approval {
class ApprovalBroker;
}
namespace desktop {
class Opener;
}
namespace e2b {
class E2bService;
}
namespace ipc {
class CommandTable;
class EventBus;
}  // namespace ipc
namespace vm {
class VmPool;
}

}  // namespace tavix

namespace tavix::chat {

class ChatGptConnections;
class DesktopRegistry;
class MailboxProvisioning;
class ModelConnector;
class RunningThreads;

// Removing a bot first ends the turns that it runs.
void add_bot_commands(ipc::CommandTable& table, ChatStore& store, const ModelConnector& models,
                      MailboxProvisioning& mailboxes, RunningThreads& running);
void add_provider_commands(ipc::CommandTable& table, ChatStore& store, const ModelConnector& models,
                           ChatGptConnections& chatgpt);
void add_setting_commands(ipc::CommandTable& table, ChatStore& store);
void add_thread_commands(ipc::CommandTable& table, ChatStore& store);
void add_workspace_commands(ipc::CommandTable& table, const std::filesystem::path& data_folder);
void add_memory_commands(ipc::CommandTable& table, ChatStore& store, MemoryStore& memory);
void add_approval_commands(ipc::CommandTable& table, approval::ApprovalBroker& approvals);
void add_routine_commands(ipc::CommandTable& table, ChatStore& store);
void add_overview_commands(ipc::CommandTable& table, ChatStore& store, const RunningThreads& running);

void add_thread_computer_commands(ipc::CommandTable& table, ChatStore& store, DesktopRegistry& desktops);
void add_bot_computer_commands(ipc::CommandTable& table, ChatStore& store, const e2b::E2bService& cloud,
                               desktop::Opener& opener);
void add_vm_runtime_commands(ipc::CommandTable& table, ChatStore& store, vm::VmPool& pool,
                             ipc::EventBus& events);

}  // namespace tavix::chat
