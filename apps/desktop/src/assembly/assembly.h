#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <tavix/base/clock.h>
#include <tavix/base/known_secrets.h>
#include <tavix/base/workers.h>
#include <tavix/net/http.h>

#include "assembly/host.h"
#include "ipc/command_table.h"
#include "ipc/event_bus.h"

namespace tavix {

// The order of start-up.
enum class StartStep { Skills, Mobile, Mail, SystemSettings, Updates, Coordination, McpReconnect, Routines };
// The order of quitting, after the workers' stop request: the MCP servers' children, the local VMs, then
// whatever commands of this run are still recorded.
enum class QuitStep { McpServers, LocalVms, Commands };

// The bench on which the features are put together, and the owner of all that is made there. Only the
// add_<feature> functions see it, while the application is made: each is handed the parts of other features
// that it uses, and an object gets what it uses through its constructor.
class Assembly {
 public:
  Assembly(Host host, os::Path executable, os::Path folder);
  // Waits for the workers, then destroys the parts, last made first.
  ~Assembly();

  const desktop::Desktop desktop;
  const context::Deployment deployment;
  const bool guest_network;
  // Our executable, as it was named at the start: an update replaces the file.
  const os::Path program;
  const os::Path data_folder;
  SystemClock clock;
  Workers workers;
  const net::HttpClient http;
  const std::unique_ptr<os::CredentialStore> credentials;
  // Shared with the log, which may outlive the rest.
  const std::shared_ptr<KnownSecrets> secrets = std::make_shared<KnownSecrets>();
  ipc::EventBus events{secrets};
  ipc::CommandTable commands{secrets};

  // Makes a part that lives as long as the program.
  template <typename T, typename... Arguments>
  T& make(Arguments&&... arguments) {
    return keep(std::make_unique<T>(std::forward<Arguments>(arguments)...));
  }

  template <typename T>
  T& keep(std::unique_ptr<T> part) {
    T& kept = *part;
    parts_.emplace_back(std::move(part));
    return kept;
  }

  // Start actions run on the starting thread and must be brief; loops go to `workers`.
  void on_start(StartStep step, std::function<void()> action);
  // For what the workers' stop request does not reach. Run after it, in the order of `QuitStep`.
  void on_quit(QuitStep step, std::function<void()> action);

  void start();
  bool quit(Duration limit);

 private:
  std::vector<std::shared_ptr<void>> parts_;
  std::multimap<StartStep, std::function<void()>> start_actions_;
  std::multimap<QuitStep, std::function<void()>> quit_actions_;
};

}  // namespace tavix
