#pragma once

#include <cstdint>
#include <set>
#include <string>

#include <tavix/base/clock.h>
#include <tavix/base/mutex.h>
#include <tavix/base/workers.h>

#include "desktop/desktop.h"

namespace tavix {

// Tells a user who is looking elsewhere how missions ended. What happens within a few seconds becomes
// one desktop notification. Safe on any thread; nothing here blocks or fails.
class MissionNotifications {
 public:
  MissionNotifications(desktop::Window& window, desktop::Notifier& notifier, Clock& clock, Workers& workers)
      : window_(window), notifier_(notifier), clock_(clock), workers_(workers) {}

  enum class Outcome { Completed, Failed };

  // Dropped while the window has the focus, since it shows the mission itself.
  void notify(Outcome outcome);
  // Shown in any case, and once for each notification.
  void notify(std::string message);

 private:
  struct Batch {
    std::uint64_t completed = 0;
    std::uint64_t failed = 0;
    std::set<std::string> messages;

    bool empty() const { return completed == 0 && failed == 0 && messages.empty(); }
  };

  // With the lock held, before an event is added.
  void open_batch() REQUIRES(mutex_);
  void deliver();

  desktop::Window& window_;
  desktop::Notifier& notifier_;
  Clock& clock_;
  Workers& workers_;

  Mutex mutex_;
  Batch batch_ GUARDED_BY(mutex_);
};

}  // namespace tavix
