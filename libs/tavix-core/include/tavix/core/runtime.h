#pragma once

#include <map>

#include <tavix/base/clock.h>
#include <tavix/base/mutex.h>
#include <tavix/core/events.h>
#include <tavix/core/runtime_records.h>

namespace tavix::core {

enum class RuntimeErrorKind { AgentNotFound, TaskNotFound };
using RuntimeError = ErrorOf<RuntimeErrorKind>;

// The live state of agents and their tasks, which announces every change. Safe on any thread.
class AgentRuntime {
 public:
  explicit AgentRuntime(Clock& clock) : clock_(clock) {}

  // Both replace an entry of the same id, and return the id.
  Uuid register_agent(Agent agent);
  Result<Uuid, RuntimeError> create_task(Task task);

  // Any status may follow any other.
  Result<void, RuntimeError> set_task_status(Uuid task_id, TaskStatus status);

  RuntimeSnapshot snapshot() const;

  // The stream ends when the runtime is destroyed.
  EventReceiver subscribe() { return events_.subscribe(); }

 private:
  Clock& clock_;
  mutable Mutex mutex_;
  std::map<Uuid, Agent> agents_ GUARDED_BY(mutex_);
  std::map<Uuid, Task> tasks_ GUARDED_BY(mutex_);
  EventBus events_;
};

}  // namespace tavix::core
