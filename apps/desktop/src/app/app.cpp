#include "app/app.h"

#include <tavix/base/log.h>
#include <tavix/os/environment.h>
#include <tavix/os/files.h>

#include "app/assembly.h"
#include "app/features.h"
#include "context/identity.h"
#include "host_tools/host_workspace.h"

namespace tavix::app {
namespace {

constexpr auto quit_limit = 10s;
constexpr Log logger{"tavix_desktop::app"};

// From the lowest layer up: each may use what those before it made.
Result<> add_features(Assembly& assembly) {
  TRY(add_chat_store(assembly));
  add_updates(assembly);
  add_agent_bridge(assembly);
  add_computers(assembly);
  add_chat(assembly);
  add_integrations(assembly);
  add_agent_runs(assembly);
  add_suggestions(assembly);
  TRY(add_announcements(assembly));
  add_coordination(assembly);
  add_chatgpt(assembly);
  add_mobile(assembly);
  add_corporate_mail(assembly);
  add_chat_commands(assembly);
  add_system(assembly);
  add_official_agents(assembly);
  add_voice(assembly);
  add_teams(assembly);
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
