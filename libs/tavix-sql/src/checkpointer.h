#pragma once

#include <condition_variable>
#include <string>
#include <thread>

#include <tavix/base/mutex.h>

namespace tavix::sql {

// Copies the log of an SQLite file into the file itself on a thread of its own. SQLite would do it within
// the commit that fills the log past its mark, writing and syncing megabytes while that commit's caller
// waits; a commit only needs its own pages synced to the log. Owned by the Database; committed() is safe on
// any thread.
class Checkpointer {
 public:
  explicit Checkpointer(std::string path);
  ~Checkpointer();
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

  // Called after each commit with the pages that the log holds.
  void committed(int pages_in_log);

 private:
  void run(const std::stop_token& stop);

  std::string path_;
  Mutex mutex_;
  std::condition_variable_any due_changed_;
  bool due_ GUARDED_BY(mutex_) = false;
  std::jthread thread_;  // last, so that it stops before the rest goes
};

}  // namespace tavix::sql
