#pragma once

#include <functional>
#include <stop_token>
#include <thread>

#include <tavix/base/result.h>
#include <tavix/base/time.h>

namespace tavix::shell {

// The way from any thread to the one that runs GTK, on which this is made.
class MainThread {
 public:
  using Task = std::move_only_function<void()>;

  // Tasks without a delay run in the order in which they were posted.
  void post(Task task, Duration delay = {});

  // Waits for the task's outcome, or for close().
  Result<> call(std::move_only_function<Result<>()> task);

  // From now on no task runs, so the main thread may wait for workers and destroy what tasks refer to.
  void close() { closed_.request_stop(); }

 private:
  const std::thread::id id_ = std::this_thread::get_id();
  std::stop_source closed_;
};

}  // namespace tavix::shell
