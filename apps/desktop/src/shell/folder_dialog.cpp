/*
 * Turns the callback of the folder chooser into a call that waits. The worker posts the dialog to
 * the main thread, then sleeps until the answer is stored or the stop token fires. On the main
 * thread the wait would block the very loop that has to show the dialog.
 */
#include "shell/folder_dialog.h"

#include <condition_variable>
#include <memory>

#include <tavix/base/mutex.h>

#include "shell/dialogs.h"

namespace tavix::shell {

std::optional<std::string> FolderDialog::pick_folder(const std::string& title, std::stop_token stop) {
  // Shared, because the dialog outlives a wait that was stopped.
  struct Choice {
    Mutex mutex;
    std::condition_variable_any made;
    std::optional<std::vector<std::string>> paths GUARDED_BY(mutex);
  };
  const auto choice = std::make_shared<Choice>();
  main_thread_.post([this, title, choice] {
    choose_files(parent_, {.action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, .title = title},
                 [choice](std::vector<std::string> paths) {
                   const MutexLock lock(choice->mutex);
                   choice->paths = std::move(paths);
                   choice->made.notify_all();
                 });
  });

  MutexLock lock(choice->mutex);
  // A stopped wait and a cancelled dialog, whose list is empty, both come out as no folder.
  if (!lock.wait(choice->made, stop, [&]() REQUIRES(choice->mutex) { return choice->paths.has_value(); }) ||
      choice->paths->empty())
    return std::nullopt;
  return choice->paths->front();
}

}  // namespace tavix::shell
