#include <tavix/testing/manual_clock.h>
#include <tavix/testing/testing.h>

namespace tavix::test {

ManualClock::ManualClock() : ManualClock(Date(2026y / 1 / 15) + 12h) {}

Timestamp ManualClock::now() {
  const MutexLock lock(mutex_);
  return now_ += 1ns;
}

bool ManualClock::sleep_for(Duration duration, std::stop_token stop) {
  MutexLock lock(mutex_);
  const auto wake_time = wake_times_.insert(now_ + duration);
  changed_.notify_all();
  lock.wait(changed_, stop, [&]() REQUIRES(mutex_) { return now_ >= *wake_time; });
  wake_times_.erase(wake_time);
  return !stop.stop_requested();
}

void ManualClock::advance(Duration duration) {
  const MutexLock lock(mutex_);
  now_ += duration;
  changed_.notify_all();
}

void ManualClock::wait_for_sleepers(std::size_t count) {
  MutexLock lock(mutex_);
  const auto enough = [&]() REQUIRES(mutex_) {
    return std::cmp_greater_equal(std::distance(wake_times_.upper_bound(now_), wake_times_.end()), count);
  };
  if (!lock.wait_for(changed_, patience, enough)) throw std::runtime_error("no thread went to sleep");
}

}  // namespace tavix::test
