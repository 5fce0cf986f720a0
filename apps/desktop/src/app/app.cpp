#include "app/app.h"

#include <stdexcept>

#include <fmt/ranges.h>

#include <tavix/base/log.h>
#include <tavix/os/environment.h>
#include <tavix/os/files.h>

#include "agent_runs/add_agent_runs.h"
#include "app/features.h"
#include "assembly/assembly.h"
#include "chat/commands/add_chat_commands.h"
#include "chat_store/add_chat_store.h"
#include "context/identity.h"
#include "corporate_mail/inbox/add_mail_inbox.h"
#include "host_tools/host_workspace.h"
#include "mobile/add_mobile.h"
#include "official_agents/add_official_agents.h"
#include "suggestions/draft_suggestions.h"
#include "system/add_system.h"
#include "updates/add_updates.h"
#include "voice/add_voice.h"

namespace tavix::app {
namespace {

constexpr auto quit_limit = 10s;
constexpr Log logger{"tavix_desktop::app"};

// From the lowest layer up: each may use what those before it made.
Result<> add_features(Assembly& assembly) {
  ChatStore& store = TRY(add_chat_store(assembly));
  const auto& gate = updates::add_updates(assembly);
  const auto computers = add_computers(assembly);
  const auto integrations = add_integrations(assembly, store);
  const auto chatgpt = add_chatgpt(assembly, store);
  const auto mail = add_corporate_mail(assembly, store);
  const auto bridge = add_agent_bridge(assembly, store, integrations, mail);
  const auto chat = add_chat(assembly, store, gate, bridge, computers, chatgpt, mail);
  agent_runs::add_agent_runs(assembly, bridge.runner, bridge.approvals, gate);
  suggestions::add_suggestion_commands(assembly.commands, store, chat.models);
  const auto announcements = TRY(add_announcements(assembly, store, chat));
  add_coordination(assembly, store, gate, announcements, integrations, bridge);
  mobile::add_mobile(assembly, {.store = store,
                                .turns = chat.turns,
                                .running = chat.running,
                                .approvals = bridge.approvals,
                                .gate = gate});
  corporate_mail::add_mail_inbox(assembly, {.store = store,
                                            .provisioner = mail.provisioner,
                                            .turns = chat.turns,
                                            .running = chat.running,
                                            .gate = gate});
  chat::add_chat_commands(assembly, {.store = store,
                                     .models = chat.models,
                                     .running = chat.running,
                                     .desktops = chat.desktops,
                                     .memory = bridge.memory,
                                     .approvals = bridge.approvals,
                                     .cloud = computers.cloud_service,
                                     .vms = computers.vms,
                                     .mailboxes = mail.provisioning,
                                     .chatgpt = chatgpt.connections});
  system::add_system(assembly, store, gate);
  official_agents::add_official_agents(assembly, gate);
  voice::add_voice(assembly);
  add_teams(assembly, store, mail, chat.running);
  return {};
}

// A file that was being replaced when the last run ended still lies beside it under its staging name, and
// may hold what has since been removed, such as a forgotten memory. Nothing writes here yet. The bots'
// workspaces hold only their own files.
void remove_leftover_staging(const os::Path& data_folder) {
  const os::Path skipped[] = {host_tools::workspaces_folder(data_folder)};
  if (const auto removed = os::remove_leftover_staging(data_folder, skipped); !removed) {
    logger.warn("could not clear away unfinished files: {}", removed.error().message());
  } else if (*removed > 0) {
    logger.info("cleared away {} unfinished files", *removed);
  }
}

}  // namespace

App::App(std::unique_ptr<Assembly> assembly) : assembly_(std::move(assembly)) {}

App::~App() = default;

Result<std::unique_ptr<App>> App::create(Host host) {
  auto program = TRY(os::own_executable());
  auto data_folder = TRY(context::app_data_dir());
  remove_leftover_staging(data_folder);
  auto assembly = std::make_unique<Assembly>(std::move(host), std::move(program), std::move(data_folder));
  TRY(add_features(*assembly));
  // An event that no feature declared would reach the window untyped: the program does not start with one.
  if (const auto undeclared = assembly->commands.undeclared_events(); !undeclared.empty()) {
    throw std::logic_error(fmt::format(
        "no feature declares the events {} to the command table, so the window could not type them",
        fmt::join(undeclared, ", ")));
  }
  return std::unique_ptr<App>(new App(std::move(assembly)));
}

void App::start() {
  assembly_->start();
}

void App::dispatch(std::string command, json::Value arguments, ipc::Caller caller, Reply reply) {
  assembly_->workers.post(
      [this, command = std::move(command), arguments = std::move(arguments), caller = std::move(caller),
       reply = std::move(reply)]() mutable { reply(commands().invoke(command, arguments, caller)); });
}

bool App::quit() {
  return assembly_->quit(quit_limit);
}

ipc::EventBus& App::events() {
  return assembly_->events;
}

const ipc::CommandTable& App::commands() const {
  return assembly_->commands;
}

}  // namespace tavix::app
