#pragma once

#include <functional>
#include <memory>
#include <stop_token>

#include <tavix/base/clock.h>

namespace tavix {

// The threads that commands, turns and loops run on. A task never waits for a free thread: the pool
// grows, so a hung call starves no other, and idle threads end after a while. Safe on any thread.
//
// Quitting is a request: every task that can wait for long hands stopping() to its waits.
class Workers {
 public:
  using Task = std::move_only_function<void()>;

  Workers();
  // Requests the stop and waits for every task.
  ~Workers();

  // An exception that leaves the task is logged and ends only that task.
  void post(Task task);

  // Runs `pass` now, and again `period` after each pass has ended, until the stop.
  void repeat(Clock& clock, Duration period, Task pass);

  std::stop_token stopping() const;
  void request_stop();

  // False when tasks are still running after `limit`.
  bool wait_until_idle(Duration limit);

 private:
  class Pool;
  std::unique_ptr<Pool> pool_;
};

}  // namespace tavix
