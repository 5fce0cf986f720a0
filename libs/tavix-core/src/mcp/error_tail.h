#pragma once

#include <condition_variable>
#include <string>
#include <thread>

#include <tavix/base/mutex.h>
#include <tavix/os/descriptor.h>

namespace tavix {
class KnownSecrets;
}

namespace tavix::mcp {

// Drains a child's standard error on a thread of its own, so that the child never blocks on it, and keeps
// the last lines to explain a failure with. The descriptor, and `secrets` when given, must outlive this.
// With `secrets`, the tail begins inside none of them: the text is concealed later, and a piece of a secret
// would not be recognised.
class ErrorTail {
 public:
  explicit ErrorTail(const os::Descriptor& stream, const KnownSecrets* secrets = nullptr);

  // Gives what the child said last a moment to arrive.
  void wait_for_end(Duration limit);
  std::string text();

 private:
  void drain(const os::Descriptor& stream, const std::stop_token& stop);
  void append(std::string_view line);

  const KnownSecrets* const secrets_;
  // What is read beyond the tail that is shown, so that a secret that the tail's cut would split is whole.
  const std::size_t kept_size_;
  Mutex mutex_;
  std::condition_variable ended_changed_;
  bool ended_ GUARDED_BY(mutex_) = false;
  std::string tail_ GUARDED_BY(mutex_);
  std::jthread thread_;
};

}  // namespace tavix::mcp
