/*
 * Gives wall-clock times that strictly increase for one clock, even across threads, and sleeps
 * that a stop request cuts short.
 */
#include <algorithm>
#include <condition_variable>
#include <mutex>

#include <tavix/base/clock.h>

namespace tavix {

Timestamp SystemClock::now() {
  const std::int64_t actual = Timestamp(std::chrono::system_clock::now()).time_since_epoch().count();
  std::int64_t last = last_nanoseconds_.load();
  // A failed exchange reloads `last`, so the maximum is taken anew: with 100 handed out and 90 on
  // the clock, the result is 101.
  while (!last_nanoseconds_.compare_exchange_weak(last, std::max(actual, last + 1))) {
  }
  return Timestamp(Duration(std::max(actual, last + 1)));
}

bool SystemClock::sleep_for(Duration duration, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  woken.wait_for(lock, stop, duration, [] { return false; });
  return !stop.stop_requested();
}

}  // namespace tavix
