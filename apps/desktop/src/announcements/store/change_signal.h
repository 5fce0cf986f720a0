#pragma once

#include <condition_variable>
#include <cstdint>
#include <stop_token>

#include <tavix/base/mutex.h>

namespace tavix::announcements {

// Says that something changed, and nothing more: whoever wakes reads the database again. Safe on any
// thread. Subscribe before the first read, so that no change falls between the read and the wait.
class ChangeSignal {
 public:
  // Belongs to one thread.
  class Listener {
   public:
    // Returns once the signal was raised since the subscription or the last wait; false when `stop`
    // came first.
    [[nodiscard]] bool wait(std::stop_token stop);

   private:
    friend ChangeSignal;
    Listener(ChangeSignal& signal, std::uint64_t seen) : signal_(signal), seen_(seen) {}

    ChangeSignal& signal_;
    std::uint64_t seen_;
  };

  Listener subscribe();
  void raise();

 private:
  Mutex mutex_;
  std::condition_variable_any raised_;
  std::uint64_t version_ GUARDED_BY(mutex_) = 0;
};

}  // namespace tavix::announcements
