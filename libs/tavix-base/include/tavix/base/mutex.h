#pragma once

#include <condition_variable>
#include <mutex>
#include <utility>

#include <tavix/base/thread_annotations.h>

namespace tavix {

// A std::mutex that clang's thread-safety analysis knows as a lock, so that members can be GUARDED_BY it.
// Safe on any thread, like the mutex it wraps.
class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds a Mutex from its construction to the end of its scope, like std::unique_lock: it may let the mutex go
// and take it again, and it waits on a condition variable, which holds the mutex again when it returns.
// Belongs to one thread.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() RELEASE() = default;
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void lock() ACQUIRE() { lock_.lock(); }
  void unlock() RELEASE() { lock_.unlock(); }

  // The arguments after the condition variable are those of its own wait, wait_for and wait_until: a stop
  // token, a time, a predicate. A predicate that reads guarded members is annotated REQUIRES.
  template <typename Condition, typename... Arguments>
  decltype(auto) wait(Condition& condition, Arguments&&... arguments) {
    return condition.wait(lock_, std::forward<Arguments>(arguments)...);
  }
  template <typename Condition, typename... Arguments>
  decltype(auto) wait_for(Condition& condition, Arguments&&... arguments) {
    return condition.wait_for(lock_, std::forward<Arguments>(arguments)...);
  }
  template <typename Condition, typename... Arguments>
  decltype(auto) wait_until(Condition& condition, Arguments&&... arguments) {
    return condition.wait_until(lock_, std::forward<Arguments>(arguments)...);
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace tavix
