/*
 * Keeps the listeners in one list and runs each event past it under the mutex, in the order in
 * which they were added. The payload is concealed before the lock is taken, so that work delays no
 * other thread.
 */
#include "ipc/event_bus.h"

#include <stdexcept>

#include <fmt/format.h>

namespace tavix::ipc {

void EventBus::listen(std::string name, Listener listener) {
  const MutexLock lock(mutex_);
  subscriptions_.push_back({std::move(name), std::move(listener)});
}

void EventBus::listen_to_all(Listener listener) {
  listen({}, std::move(listener));
}

void EventBus::emit_json(std::string_view name, std::string_view payload_json) {
  // Holds the concealed text, since payload_json is only a view: it must live until the last
  // listener has returned.
  std::string concealed;
  if (secrets_ && secrets_->appears_in(payload_json)) {
    concealed = secrets_->conceal_json(payload_json);
    payload_json = concealed;
  }
  const MutexLock lock(mutex_);
  for (const auto& subscription : subscriptions_) {
    if (subscription.name.empty() || subscription.name == name) subscription.listener(name, payload_json);
  }
}

void EventBus::refuse(std::string_view name) {
  throw std::logic_error(fmt::format(
      "the event {} was defined in a function after the start-up check, so no feature declared it and the "
      "window could not type it: define it beside its feature and declare it to the command table",
      name));
}

}  // namespace tavix::ipc
