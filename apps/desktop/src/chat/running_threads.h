#pragma once

#include <condition_variable>
#include <map>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/mutex.h>
#include <tavix/base/result.h>
#include <tavix/base/time.h>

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
  // While it lasts, its bots start no turn. It cancels the turns that they run, and waits for those to end.
  class Departure {
   public:
    Departure(const Departure&) = delete;
    ~Departure();

    // False when a turn was still running at the end of `limit`.
    bool ended() const { return ended_; }

   private:
    friend class RunningThreads;
    Departure(RunningThreads& registry, std::vector<std::string> bot_ids, Duration limit);

    RunningThreads& registry_;
    const std::vector<std::string> bot_ids_;
    bool ended_ = false;
  };

  Result<RunningTurn> start(std::string thread_id, std::string bot_id);

  // False when the thread has no turn. The thread stays busy until its turn has ended.
  bool cancel(std::string_view thread_id);
  // For the removal of these bots: blocks until their turns have ended, or `limit` has passed.
  Departure depart(std::vector<std::string> bot_ids, Duration limit) {
    return {*this, std::move(bot_ids), limit};
  }

  // One entry for each turn, so a bot can be listed twice.
  std::vector<std::string> thread_ids() const;
  std::vector<std::string> bot_ids() const;

 private:
  friend class RunningTurn;

  struct Entry {
    std::string bot_id;
    std::stop_source cancel;
  };

  bool runs_any_of(const std::vector<std::string>& bot_ids) const REQUIRES(mutex_);

  mutable Mutex mutex_;
  std::condition_variable ended_;
  std::map<std::string, Entry, std::less<>> entries_ GUARDED_BY(mutex_);
  // Bots being removed, once for each departure.
  std::multiset<std::string, std::less<>> leaving_ GUARDED_BY(mutex_);
};

}  // namespace tavix::chat
