#pragma once

#include <map>
#include <typeindex>
#include <vector>

#include <tavix/base/known_secrets.h>
#include <tavix/base/workers.h>
#include <tavix/net/http.h>

#include "app/app.h"

namespace tavix::app {

// The order of start-up.
enum class StartStep { Skills, Mobile, Mail, SystemSettings, Updates, Coordination, McpReconnect, Routines };

// The bench on which the features are put together, and the owner of all that is made there. Only the
// functions of features.h see it, during start-up: a feature gets what it uses through its constructor.
class Assembly {
 public:
  Assembly(Host host, os::Path program, os::Path data_folder);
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

  // Makes a part that lives as long as the program, and that later features can get() by its type.
  template <typename T, typename... Arguments>
  T& make(Arguments&&... arguments) {
    return keep(std::make_unique<T>(std::forward<Arguments>(arguments)...));
  }

  template <typename T>
  T& keep(std::unique_ptr<T> part) {
    T& kept = *part;
    parts_.emplace_back(std::move(part));
    provide<T>(kept);
    return kept;
  }

  // Offers a part under an interface that it implements.
  template <typename Interface>
  void provide(std::type_identity_t<Interface>& part) {
    by_type_[typeid(Interface)] = &part;
  }

  // Asking for what no earlier feature made is a bug, and throws at the first start.
  template <typename T>
  T& get() const {
    return *static_cast<T*>(find(typeid(T)));
  }

  // Start actions run on the starting thread and must be brief; loops go to `workers`.
  void on_start(StartStep step, std::function<void()> action);
  // For what the workers' stop request does not reach. Run after it, last added first.
  void on_quit(std::function<void()> action);

  void start();
  bool quit(Duration limit);

 private:
  void* find(std::type_index type) const;

  std::vector<std::shared_ptr<void>> parts_;
  std::map<std::type_index, void*> by_type_;
  std::multimap<StartStep, std::function<void()>> start_actions_;
  std::vector<std::function<void()>> quit_actions_;
};

}  // namespace tavix::app
