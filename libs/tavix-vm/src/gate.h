#pragma once

#include <condition_variable>
#include <memory>

#include <tavix/base/mutex.h>
#include <tavix/base/wait.h>

namespace tavix::vm {

// A lock that is held for long, so waiting for it can be given up. Safe on any thread.
class Gate {
 public:
  struct Leave {
    void operator()(Gate* gate) const;
  };
  using Pass = std::unique_ptr<Gate, Leave>;

  // Null when the wait ends first.
  [[nodiscard]] Pass enter(const Wait& wait = {});

 private:
  Mutex mutex_;
  std::condition_variable_any left_;
  bool taken_ GUARDED_BY(mutex_) = false;
};

// Waits until `ready` holds; false when the wait ends first.
template <typename Predicate>
bool wait_for(std::condition_variable_any& changed, MutexLock& lock, const Wait& wait, Predicate ready) {
  return wait.deadline ? lock.wait_until(changed, wait.stop, *wait.deadline, ready)
                       : lock.wait(changed, wait.stop, ready);
}

}  // namespace tavix::vm
