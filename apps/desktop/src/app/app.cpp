/*
 * Builds the application and passes the host's calls on to it. create() finds the program and the
 * data folder, clears leftovers, lets add_features() wire the features into one Assembly, and
 * checks that the events were declared. After that the App mostly forwards: start() runs the start
 * actions, dispatch() turns a call into a worker's job that asks the command table, and quit()
 * stops the workers and waits a limited time for them.
 */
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

// How long quit() waits for the workers to become idle before it returns false. The quit actions
// run before this wait, so their time is not counted in it.
constexpr auto quit_limit = 10s;
constexpr Log logger{"tavix_desktop::app"};

// From the lowest layer up: each may use what those before it made.
Result<> add_features(Assembly& assembly) {
  // TRY returns a failure straight to create(). The store comes first because features below, such
  // as the integrations and the chat, take it by reference.
  ChatStore& chat_store = TRY(add_chat_store(assembly));
  const auto& update_gate = updates::add_updates(assembly);
  // The structs of parts hold only references, so these locals may end with the function while the
  // parts live on in the assembly.
  const auto computer_parts = add_computers(assembly);
  const auto integration_parts = add_integrations(assembly, chat_store);
  const auto chatgpt_parts = add_chatgpt(assembly, chat_store);
  const auto mail_parts = add_corporate_mail(assembly, chat_store);
  // The bridge takes the integrations and the mail parts, and the chat in turn takes the bridge,
  // so these calls cannot change places.
  const auto bridge_parts = add_agent_bridge(assembly, chat_store, integration_parts, mail_parts);
  const auto chat_parts =
      add_chat(assembly, chat_store, update_gate, bridge_parts, computer_parts, chatgpt_parts, mail_parts);
  agent_runs::add_agent_runs(assembly, bridge_parts.runner, bridge_parts.approvals, update_gate);
  suggestions::add_suggestion_commands(assembly.commands, chat_store, chat_parts.models);
  const auto announcement_parts = TRY(add_announcements(assembly, chat_store, chat_parts));
  // Has to follow both the bridge and the announcements: it joins the team tools that the bridge
  // made to the missions, and those tools act as absent until they are bound.
  add_coordination(assembly, chat_store, update_gate, announcement_parts, integration_parts, bridge_parts);
  mobile::add_mobile(assembly, {.store = chat_store,
                                .turns = chat_parts.turns,
                                .running = chat_parts.running,
                                .approvals = bridge_parts.approvals,
                                .gate = update_gate});
  corporate_mail::add_mail_inbox(assembly, {.store = chat_store,
                                            .provisioner = mail_parts.provisioner,
                                            .turns = chat_parts.turns,
                                            .running = chat_parts.running,
                                            .gate = update_gate});
  chat::add_chat_commands(assembly, {.store = chat_store,
                                     .models = chat_parts.models,
                                     .running = chat_parts.running,
                                     .desktops = chat_parts.desktops,
                                     .memory = bridge_parts.memory,
                                     .approvals = bridge_parts.approvals,
                                     .cloud = computer_parts.cloud_service,
                                     .vms = computer_parts.vms,
                                     .mailboxes = mail_parts.provisioning,
                                     .chatgpt = chatgpt_parts.connections});
  system::add_system(assembly, chat_store, update_gate);
  official_agents::add_official_agents(assembly, update_gate);
  voice::add_voice(assembly);
  add_teams(assembly, chat_store, mail_parts, chat_parts.running);
  return {};
}

// A file that was being replaced when the last run ended still lies beside it under its staging name, and
// may hold what has since been removed, such as a forgotten memory. Nothing writes here yet. The bots'
// workspaces hold only their own files.
void remove_leftover_staging(const os::Path& data_folder) {
  const os::Path skipped[] = {host_tools::workspaces_folder(data_folder)};
  // A failure is only logged, so leftovers that cannot be removed do not keep the program from
  // starting. The next start tries again.
  if (const auto removed = os::remove_leftover_staging(data_folder, skipped); !removed) {
    logger.warn("could not clear away unfinished files: {}", removed.error().message());
  } else if (*removed > 0) {
    logger.info("cleared away {} unfinished files", *removed);
  }
}

}  // namespace

App::App(std::unique_ptr<Assembly> assembly) : assembly_(std::move(assembly)) {}

// Defined here because the header only declares Assembly, and the unique_ptr needs the complete
// type to delete it.
App::~App() = default;

// Failure takes two forms. An unknown program path, an unavailable data folder or a feature that
// cannot be made comes back as an error; an undeclared event is a mistake in the code and throws.
Result<std::unique_ptr<App>> App::create(Host host) {
  auto program = TRY(os::own_executable());
  auto data_folder = TRY(context::app_data_dir());
  remove_leftover_staging(data_folder);
  auto assembly = std::make_unique<Assembly>(std::move(host), std::move(program), std::move(data_folder));
  // On failure `assembly` is destroyed on the way out: that stops the workers and waits for them,
  // then drops the parts made so far, last made first.
  TRY(add_features(*assembly));
  // An event that no feature declared would reach the window untyped: the program does not start with one.
  if (const auto undeclared = assembly->commands.undeclared_events(); !undeclared.empty()) {
    throw std::logic_error(fmt::format(
        "no feature declares the events {} to the command table, so the window could not type them: "
        "hand each to table.declare() with the commands of the feature that emits it, then run "
        "scripts/bindings",
        fmt::join(undeclared, ", ")));
  }
  // Plain `new`, because std::make_unique cannot call the private constructor.
  return std::unique_ptr<App>(new App(std::move(assembly)));
}

void App::start() {
  assembly_->start();
}

void App::dispatch(std::string command, json::Value arguments, ipc::Caller caller, Reply reply) {
  // The job outlives this call, so it owns its command, arguments, caller and reply. It is
  // `mutable` because a Reply cannot be called through a const object. It reaches the command
  // table through `this`, which holds because destroying the Assembly first waits for the workers
  // to become idle.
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
