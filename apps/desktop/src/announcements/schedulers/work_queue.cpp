/*
 * Tasks waiting and running are counted under one mutex, and each one that ends starts the next,
 * so no thread blocks for a free place.
 */
#include "announcements/schedulers/work_queue.h"

#include <tavix/base/scope_exit.h>

namespace tavix::announcements {

void WorkQueue::post(Workers::Task task) {
  const MutexLock lock(mutex_);
  waiting_.push_back(std::move(task));
  start_next();
}

void WorkQueue::wait_until_empty() {
  MutexLock lock(mutex_);
  lock.wait(emptied_, [&]() REQUIRES(mutex_) { return running_ == 0; });
}

void WorkQueue::start_next() {
  if (workers_.stopping().stop_requested()) waiting_.clear();
  if (waiting_.empty() || running_ == limit_) return;
  ++running_;
  workers_.post([this, task = std::move(waiting_.front())]() mutable {
    const ScopeExit hand_over([this] {
      const MutexLock lock(mutex_);
      --running_;
      start_next();
      // Notified under the lock, so that the waiting destructor cannot end before this call.
      if (running_ == 0) emptied_.notify_all();
    });
    task();
  });
  waiting_.pop_front();
}

}  // namespace tavix::announcements
