#pragma once

#include <map>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/mutex.h>
#include <tavix/base/result.h>

namespace tavix::chat {

class RunningThreads;

// A thread's place in RunningThreads. The thread is busy until this is released or destroyed.
class RunningTurn {
 public:
  RunningTurn(RunningTurn&& other) noexcept;
  ~RunningTurn() { release(); }

  const std::stop_source& cancel() const { return cancel_; }
  void release();

 private:
  friend class RunningThreads;
  RunningTurn(RunningThreads& registry, std::string thread_id, std::stop_source cancel);

  RunningThreads* registry_;
  std::string thread_id_;
  std::stop_source cancel_;
};

// The threads that have a turn in progress, at most one each. It outlives every turn. Safe on any thread.
class RunningThreads {
 public:
  Result<RunningTurn> start(std::string thread_id, std::string bot_id);

  // False when the thread has no turn. The thread stays busy until its turn has ended.
  bool cancel(std::string_view thread_id);

  // One entry for each turn, so a bot can be listed twice.
  std::vector<std::string> thread_ids() const;
  std::vector<std::string> bot_ids() const;

 private:
  friend class RunningTurn;

  struct Entry {
    std::string bot_id;
    std::stop_source cancel;
  };

  mutable Mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_ GUARDED_BY(mutex_);
};

}  // namespace tavix::chat
