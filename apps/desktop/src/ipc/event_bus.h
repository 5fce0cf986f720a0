#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/known_secrets.h>
#include <tavix/base/mutex.h>
#include <tavix/json/record.h>

#include "ipc/event.h"

namespace tavix::ipc {

// Carries named events ("chat://delta") to the window and to listeners in the program. Safe on any
// thread. Every listener sees every event in one order, because listeners run inside emit(), one event
// at a time: so a listener hands work on, and never blocks or emits. Listeners last as long as the bus.
// No payload carries a secret that the program knows, whoever emits it.
class EventBus {
 public:
  using Listener = std::function<void(std::string_view name, std::string_view payload_json)>;

  EventBus() = default;
  explicit EventBus(std::shared_ptr<const KnownSecrets> secrets) : secrets_(std::move(secrets)) {}

  void listen(std::string name, Listener listener);
  void listen_to_all(Listener listener);

  template <typename Payload>
  void emit(const Event<Payload>& event, const Payload& payload) {
    if (event.too_late) [[unlikely]]
      refuse(event.name);
    emit_json(event.name, json::write(payload));
  }
  void emit(const Event<>& event) {
    if (event.too_late) [[unlikely]]
      refuse(event.name);
    emit_json(event.name, "null");
  }
  // For a payload that the caller has already written as the JSON of `Payload`, on a road too busy for
  // the record writer. It is concealed as any other.
  template <typename Payload>
  void emit_written(const Event<Payload>& event, std::string_view payload_json) {
    if (event.too_late) [[unlikely]]
      refuse(event.name);
    emit_json(event.name, payload_json);
  }
  // An event made on the spot would be defined after the start-up check; it is a constant of its feature.
  template <typename Payload>
  void emit(const Event<Payload>&& event, const Payload& payload) = delete;
  void emit(const Event<>&& event) = delete;
  template <typename Payload>
  void emit_written(const Event<Payload>&& event, std::string_view payload_json) = delete;

 private:
  struct Subscription {
    std::string name;  // empty for all
    Listener listener;
  };

  void emit_json(std::string_view name, std::string_view payload_json);
  // Throws std::logic_error: an event defined in a function after the start-up check, which the window
  // could not type.
  [[noreturn]] static void refuse(std::string_view name);

  const std::shared_ptr<const KnownSecrets> secrets_;
  Mutex mutex_;
  std::vector<Subscription> subscriptions_ GUARDED_BY(mutex_);
};

}  // namespace tavix::ipc
