// Dialogs over the window. For the main thread, which they do not block.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

namespace tavix::shell {

struct FileQuestion {
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title;
  // Where the dialog starts: a folder, or for saving a file with or without its folder.
  std::string default_path;
  bool multiple = false;
};

// The answer is empty when the user cancels.
void choose_files(GtkWindow* parent, const FileQuestion& question,
                  const std::function<void(std::vector<std::string> paths)>& answer);

void show_message(GtkWindow* parent, const std::string& title, const std::string& message,
                  const std::function<void()>& closed);

}  // namespace tavix::shell
