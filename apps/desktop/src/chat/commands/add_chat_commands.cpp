#include "chat/commands/add_chat_commands.h"

#include "assembly/assembly.h"
#include "chat/commands/commands.h"

namespace tavix::chat {

void add_chat_commands(Assembly& assembly, const ChatCommandParts& parts) {
  auto& table = assembly.commands;
  auto& store = parts.store;
  add_bot_commands(table, store, parts.models, parts.mailboxes, parts.running);
  add_provider_commands(table, store, parts.models, parts.chatgpt);
  add_setting_commands(table, store);
  add_thread_commands(table, store);
  add_workspace_commands(table, assembly.data_folder);
  add_memory_commands(table, store, parts.memory);
  add_approval_commands(table, parts.approvals);
  add_routine_commands(table, store);
  add_overview_commands(table, store, parts.running);
  add_thread_computer_commands(table, store, parts.desktops);
  add_bot_computer_commands(table, store, parts.cloud, assembly.desktop.opener);
  add_vm_runtime_commands(table, store, parts.vms, assembly.events);
}

}  // namespace tavix::chat
