/*
 * Owns the parts that the features make, and runs their start and quit actions. Features add both
 * while they are wired; start() and quit() then use up the actions. The destructor repeats quit()
 * until the workers are idle, since a running job may still use a part.
 */
#include "app/assembly.h"

#include <stdexcept>

#include <tavix/base/log.h>

namespace tavix::app {

// The HTTP client and the credential store take the workers' stop token, so `workers` must stay
// declared before them in the class: members are built in that order.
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

void Assembly::on_quit(std::function<void()> action) {
  quit_actions_.push_back(std::move(action));
}

void Assembly::start() {
  // The multimap sorts by step and keeps the actions of one step in the order they were added. The
  // exchange empties it first, so a second start() runs nothing.
  for (const auto& [step, action] : std::exchange(start_actions_, {})) action();
}

bool Assembly::quit(Duration limit) {
  workers.request_stop();
  // Each action is removed once it has run, so a repeated quit(), such as the destructor's, just
  // waits again.
  for (; !quit_actions_.empty(); quit_actions_.pop_back()) quit_actions_.back()();
  return workers.wait_until_idle(limit);
}

// The type must be the exact one that provide() was given: get() casts the void pointer back to
// it, which is valid only for that same type.
void* Assembly::find(std::type_index type) const {
  const auto part = by_type_.find(type);
  if (part == by_type_.end()) throw std::logic_error(fmt::format("nothing provides {} yet", type.name()));
  return part->second;
}

}  // namespace tavix::app
