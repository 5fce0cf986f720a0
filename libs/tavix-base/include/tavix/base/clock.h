#pragma once

#include <atomic>
#include <cstdint>
#include <stop_token>

#include <tavix/base/time.h>

namespace tavix {

// The time of day and sleeping, behind one seam so that tests never wait (see ManualClock).
// Safe on any thread.
class Clock {
 public:
  virtual ~Clock() = default;

  // Strictly increases from call to call, so rows stamped by it sort in the order they were made.
  virtual Timestamp now() = 0;

  // False when `stop` ended the sleep.
  virtual bool sleep_for(Duration duration, std::stop_token stop) = 0;
};

class SystemClock final : public Clock {
 public:
  Timestamp now() override;
  bool sleep_for(Duration duration, std::stop_token stop) override;

 private:
  std::atomic<std::int64_t> last_nanoseconds_ = 0;
};

}  // namespace tavix
