/*
 * Brings work to the GTK thread as GLib timeouts, and lets a worker wait for the outcome of such
 * work. After close() the tasks still queued are skipped and waiting calls fail.
 */
#include "shell/main_thread.h"

#include <condition_variable>
#include <memory>

#include <glib.h>

#include <tavix/base/mutex.h>

namespace tavix::shell {

void MainThread::post(Task task, Duration delay) {
  // Holds a stop token and not `this`, so a timeout that fires late can ask whether to run without
  // touching the MainThread.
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
  // Posting and then waiting here would deadlock, because the loop that runs the task would be the
  // one waiting.
  if (std::this_thread::get_id() == id_) return task();

  struct Call {
    Mutex mutex;
    std::condition_variable_any ended;
    std::optional<Result<>> outcome GUARDED_BY(mutex);
  };
  // Shared, because close() can end the wait while the task is still running and has yet to store
  // its outcome.
  const auto call = std::make_shared<Call>();
  post([call, task = std::move(task)]() mutable {
    auto outcome = task();
    const MutexLock lock(call->mutex);
    call->outcome = std::move(outcome);
    call->ended.notify_all();
  });

  MutexLock lock(call->mutex);
  if (!lock.wait(call->ended, closed_.get_token(),
                 [&]() REQUIRES(call->mutex) { return call->outcome.has_value(); }))
    return fail("the program is quitting");
  return *call->outcome;
}

}  // namespace tavix::shell
