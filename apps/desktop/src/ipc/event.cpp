#include "ipc/event.h"

#include <set>

#include <tavix/base/mutex.h>

namespace tavix::ipc {
namespace {

struct Defined {
  Mutex mutex;
  std::set<std::string_view> names GUARDED_BY(mutex);
  int closed GUARDED_BY(mutex) = 0;  // the ClosedEventDefinitions alive
};

// Made on first use, so that events defined as the program loads find it, whatever the order of their files.
Defined& defined() {
  static Defined events;
  return events;
}

}  // namespace

namespace detail {
bool define_event(std::string_view name) {
  auto& events = defined();
  const MutexLock lock(events.mutex);
  if (events.closed > 0) return !events.names.contains(name);
  events.names.insert(name);
  return false;
}
}  // namespace detail

ClosedEventDefinitions::ClosedEventDefinitions() {
  auto& events = defined();
  const MutexLock lock(events.mutex);
  ++events.closed;
}

ClosedEventDefinitions::~ClosedEventDefinitions() {
  auto& events = defined();
  const MutexLock lock(events.mutex);
  --events.closed;
}

std::vector<std::string_view> defined_events() {
  auto& events = defined();
  const MutexLock lock(events.mutex);
  return {events.names.begin(), events.names.end()};
}

}  // namespace tavix::ipc
