#include "assembly/assembly.h"

#include <tavix/base/log.h>

namespace tavix {

Assembly::Assembly(Host host, os::Path executable, os::Path folder)
    : desktop(host.desktop),
      deployment(std::move(host.deployment)),
      guest_network(host.guest_network),
      program(std::move(executable)),
      data_folder(std::move(folder)),
      http(std::move(host.network), workers.stopping()),
      credentials(host.open_credential_store(workers.stopping())) {
  conceal_in_log(secrets);
}

Assembly::~Assembly() {
  while (!quit(1min)) {
  }
  while (!parts_.empty()) parts_.pop_back();
}

void Assembly::on_start(StartStep step, std::function<void()> action) {
  start_actions_.emplace(step, std::move(action));
}

void Assembly::on_quit(QuitStep step, std::function<void()> action) {
  quit_actions_.emplace(step, std::move(action));
}

void Assembly::start() {
  for (const auto& [step, action] : std::exchange(start_actions_, {})) action();
}

bool Assembly::quit(Duration limit) {
  workers.request_stop();
  for (const auto& [step, action] : std::exchange(quit_actions_, {})) action();
  return workers.wait_until_idle(limit);
}

}  // namespace tavix
