#include <sys/resource.h>
#include <unistd.h>

#include <tavix/os/error.h>
#include <tavix/os/thread_priority.h>

namespace tavix::os {
namespace {

// The lowest of the nice values, which Linux applies to a single thread.
constexpr int background_nice = 19;

}  // namespace

SystemResult<> lower_this_thread_priority() {
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), background_nice) != 0) return fail_system();
  return {};
}

}  // namespace tavix::os
