#include <tavix/e2b/service.h>
#include <tavix/vm/pool.h>

#include "app/features.h"
#include "approval/approval_broker.h"
#include "assembly/assembly.h"
#include "chat/commands/command_plugs.h"
#include "chat/commands/commands.h"
#include "chat/desktop_registry.h"
#include "chat/model_connector.h"
#include "chat/running_threads.h"
#include "memory_store/memory_store.h"

namespace tavix::app {

void add_chat_commands(Assembly& assembly, ChatStore& store, const BridgeParts& bridge,
                       const ComputerParts& computers, const ChatParts& chat, const ChatGptParts& chatgpt,
                       const MailParts& mail) {
  auto& table = assembly.commands;
  const auto& running = chat.running;
  const auto& models = chat.models;

  chat::add_bot_commands(table, store, models, mail.provisioning);
  chat::add_provider_commands(table, store, models, chatgpt.connections);
  chat::add_setting_commands(table, store);
  chat::add_thread_commands(table, store);
  chat::add_workspace_commands(table, assembly.data_folder);
  chat::add_memory_commands(table, store, bridge.memory);
  chat::add_approval_commands(table, bridge.approvals);
  chat::add_routine_commands(table, store);
  chat::add_overview_commands(table, store, running);
  chat::add_thread_computer_commands(table, store, chat.desktops);
  chat::add_bot_computer_commands(table, store, computers.cloud_service, assembly.desktop.opener);
  chat::add_vm_runtime_commands(table, store, computers.vms, assembly.events);
}

}  // namespace tavix::app
