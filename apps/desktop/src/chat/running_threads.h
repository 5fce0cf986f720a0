#pragma once

#include <condition_variable>
#include <cstdint>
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

// How long a Stop waits for the turn that it cancelled to end. Cancelled, a turn ends within a second, but
// for the start of a computer and a command on a virtual machine or a cloud sandbox.
inline constexpr Duration stop_wait_limit = 5s;

// A thread's place in RunningThreads. The thread is busy until this is released or destroyed.
class RunningTurn {
 public:
  RunningTurn(RunningTurn&& other) noexcept;
  ~RunningTurn() { release(); }

  const std::stop_source& cancel() const { return cancel_; }
  // Settles how the turn ends, before anything of its end is stored. False when a cancel came first: the turn
  // then ends as cancelled, whatever it got. Otherwise a cancel from now on finds the turn finished.
  bool finish();
  void release();

 private:
  friend class RunningThreads;
  RunningTurn(RunningThreads& registry, std::string thread_id, std::stop_source cancel);

  RunningThreads* registry_;
  std::string thread_id_;
  std::stop_source cancel_;
};

// Work that some bots do outside their threads, such as a meeting. Removing one of them stops it, and waits
// until this is released or destroyed.
class Engagement {
 public:
  Engagement(Engagement&& other) noexcept;
  ~Engagement() { release(); }

  std::stop_token stop() const { return stop_.get_token(); }
  void release();

 private:
  friend class RunningThreads;
  Engagement(RunningThreads& registry, std::uint64_t id, std::stop_source stop);

  RunningThreads* registry_;
  std::uint64_t id_;
  std::stop_source stop_;
};

// The threads that have a turn in progress, at most one each, and the work of bots outside them. It outlives
// every turn. Safe on any thread.
class RunningThreads {
 public:
  // While it lasts, its bots start no turn and no work. It cancels what they run, and waits for that to end.
  class Departure {
   public:
    Departure(const Departure&) = delete;
    ~Departure();

    // False when a turn or a work was still running at the end of `limit`.
    bool ended() const { return ended_; }
    // The bots are gone: what loaded one of them before it went starts no turn and no work with it later.
    void removed();

   private:
    friend class RunningThreads;
    Departure(RunningThreads& registry, std::vector<std::string> bot_ids, Duration limit);

    RunningThreads& registry_;
    const std::vector<std::string> bot_ids_;
    bool ended_ = false;
  };

  Result<RunningTurn> start(std::string thread_id, std::string bot_id);
  // Fails while one of the bots is being removed, and after it was.
  Result<Engagement> engage(std::vector<std::string> bot_ids);

  // For a Stop: cancels the thread's turn and waits until the thread is free, for `limit` at most. True when
  // the turn was cut short, which then ends as cancelled; false when the thread had no turn, or one that had
  // already finished.
  bool cancel(std::string_view thread_id, Duration limit);
  // For the removal of these bots: blocks until their turns and their work have ended, or `limit` has passed.
  Departure depart(std::vector<std::string> bot_ids, Duration limit) {
    return {*this, std::move(bot_ids), limit};
  }

  // One entry for each turn, so a bot can be listed twice.
  std::vector<std::string> thread_ids() const;
  std::vector<std::string> bot_ids() const;

 private:
  friend class RunningTurn;
  friend class Engagement;

  struct Entry {
    std::uint64_t serial = 0;  // tells this turn from a later one of the thread
    std::string bot_id;
    std::stop_source cancel;
    bool cancelled = false;  // by a Stop or a removal, before the turn finished
    bool finished = false;   // its end is settled, and is no cancel
  };
  struct Work {
    std::vector<std::string> bot_ids;
    std::stop_source stop;
  };

  bool runs_any_of(const std::vector<std::string>& bot_ids) const REQUIRES(mutex_);
  Result<> check_present(std::string_view bot_id) const REQUIRES(mutex_);
  void forget(std::string_view thread_id);
  void forget(std::uint64_t work_id);

  mutable Mutex mutex_;
  std::condition_variable ended_;
  std::map<std::string, Entry, std::less<>> entries_ GUARDED_BY(mutex_);
  std::map<std::uint64_t, Work> works_ GUARDED_BY(mutex_);
  std::uint64_t next_serial_ GUARDED_BY(mutex_) = 0;
  // Bots being removed, once for each departure.
  std::multiset<std::string, std::less<>> leaving_ GUARDED_BY(mutex_);
  // Bots removed since the start, which the store no longer holds.
  std::set<std::string, std::less<>> removed_ GUARDED_BY(mutex_);
};

}  // namespace tavix::chat
