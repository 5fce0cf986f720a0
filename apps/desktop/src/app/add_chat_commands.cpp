/*
 * Registers the chat commands in the assembly's table, giving each group only the objects it works
 * on. Those objects are looked up by type and none is made here, so the commands act on the same
 * store, threads and registries as the rest of the program.
 */
#include <tavix/e2b/service.h>
#include <tavix/vm/pool.h>

#include "app/assembly.h"
#include "app/features.h"
#include "approval/approval_broker.h"
#include "chat/commands/command_plugs.h"
#include "chat/commands/commands.h"
#include "chat/desktop_registry.h"
#include "chat/model_connector.h"
#include "chat/running_threads.h"
#include "memory_store/memory_store.h"

namespace tavix::app {

void add_chat_commands(Assembly& assembly) {
  auto& table = assembly.commands;
  auto& store = assembly.get<ChatStore>();
  auto& running = assembly.get<chat::RunningThreads>();
  const auto& models = assembly.get<chat::ModelConnector>();

  // Mailboxes, and the ChatGPT connections below, are looked up by their chat interfaces, so these
  // commands need to know nothing of the mail or ChatGPT code behind them.
  chat::add_bot_commands(table, store, models, assembly.get<chat::MailboxProvisioning>(), running);
  chat::add_provider_commands(table, store, models, assembly.get<chat::ChatGptConnections>());
  chat::add_setting_commands(table, store);
  chat::add_thread_commands(table, store);
  chat::add_workspace_commands(table, assembly.data_folder);
  chat::add_memory_commands(table, store, assembly.get<MemoryStore>());
  chat::add_approval_commands(table, assembly.get<approval::ApprovalBroker>());
  chat::add_routine_commands(table, store);
  chat::add_overview_commands(table, store, running);
  chat::add_thread_computer_commands(table, store, assembly.get<chat::DesktopRegistry>());
  chat::add_bot_computer_commands(table, store, assembly.get<e2b::E2bService>(), assembly.desktop.opener);
  chat::add_vm_runtime_commands(table, store, assembly.get<vm::VmPool>(), assembly.events);
}

}  // namespace tavix::app
