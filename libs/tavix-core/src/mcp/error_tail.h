#pragma once

#include <condition_variable>
#include <string>
#include <thread>

#include <tavix/base/mutex.h>
#include <tavix/os/descriptor.h>

namespace tavix::mcp {

// Drains a child's standard error on a thread of its own, so that the child never blocks on it, and keeps
// the last lines to explain a failure with. The descriptor must outlive this.
class ErrorTail {
 public:
  explicit ErrorTail(const os::Descriptor& stream);

  // Gives what the child said last a moment to arrive.
  void wait_for_end(Duration limit);
  std::string text();

 private:
  void drain(const os::Descriptor& stream, const std::stop_token& stop);
  void append(std::string_view line);

  Mutex mutex_;
  std::condition_variable ended_changed_;
  bool ended_ GUARDED_BY(mutex_) = false;
  std::string tail_ GUARDED_BY(mutex_);
  std::jthread thread_;
};

}  // namespace tavix::mcp
