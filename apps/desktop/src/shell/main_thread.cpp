#include "shell/main_thread.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include <glib.h>

namespace tavix::shell {

void MainThread::post(Task task, Duration delay) {
  auto* const kept = new Task([task = std::move(task), closed = closed_.get_token()]() mutable {
    if (!closed.stop_requested()) task();
  });
  const auto run = [](gpointer posted) -> gboolean {
    (*static_cast<Task*>(posted))();
    return G_SOURCE_REMOVE;
  };
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(delay).count();
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(milliseconds), run, kept,
                     [](gpointer posted) { delete static_cast<Task*>(posted); });
}

Result<> MainThread::call(std::move_only_function<Result<>()> task) {
  if (std::this_thread::get_id() == id_) return task();

  struct Call {
    std::mutex mutex;
    std::condition_variable_any ended;
    std::optional<Result<>> outcome;
  };
  const auto call = std::make_shared<Call>();
  post([call, task = std::move(task)]() mutable {
    auto outcome = task();
    const std::scoped_lock lock(call->mutex);
    call->outcome = std::move(outcome);
    call->ended.notify_all();
  });

  std::unique_lock lock(call->mutex);
  if (!call->ended.wait(lock, closed_.get_token(), [&] { return call->outcome.has_value(); }))
    return fail("the program is quitting");
  return *call->outcome;
}

}  // namespace tavix::shell
