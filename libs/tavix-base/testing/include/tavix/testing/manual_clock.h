#pragma once

#include <condition_variable>
#include <set>

#include <tavix/base/clock.h>
#include <tavix/base/mutex.h>

namespace tavix::test {

// A clock that moves when the test says so, apart from one nanosecond for each reading.
class ManualClock final : public Clock {
 public:
  // Starts at noon UTC on 2026-01-15.
  ManualClock();
  explicit ManualClock(Timestamp start) : now_(start) {}

  Timestamp now() override;
  bool sleep_for(Duration duration, std::stop_token stop) override;

  // Wakes the sleepers whose time has come.
  void advance(Duration duration);
  // Returns once `count` threads are asleep and not yet due, so that advance() cannot overtake them.
  void wait_for_sleepers(std::size_t count = 1);

 private:
  Mutex mutex_;
  std::condition_variable_any changed_;
  Timestamp now_ GUARDED_BY(mutex_);
  std::multiset<Timestamp> wake_times_ GUARDED_BY(mutex_);
};

}  // namespace tavix::test
