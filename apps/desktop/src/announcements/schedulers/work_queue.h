#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>

#include <tavix/base/mutex.h>
#include <tavix/base/workers.h>

namespace tavix::announcements {

// Runs tasks on the workers in the order they were posted, at most `limit` at a time. Those that have not
// begun when the program quits are dropped. Safe on any thread.
class WorkQueue {
 public:
  WorkQueue(Workers& workers, std::size_t limit) : workers_(workers), limit_(limit) {}
  ~WorkQueue() { wait_until_empty(); }

  void post(Workers::Task task);
  void wait_until_empty();

 private:
  // With the lock held.
  void start_next() REQUIRES(mutex_);

  Workers& workers_;
  const std::size_t limit_;
  Mutex mutex_;
  std::condition_variable emptied_;
  std::deque<Workers::Task> waiting_ GUARDED_BY(mutex_);
  std::size_t running_ GUARDED_BY(mutex_) = 0;
};

}  // namespace tavix::announcements
