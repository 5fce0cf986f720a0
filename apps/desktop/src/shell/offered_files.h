#pragma once

#include <string>
#include <vector>

#include <gtk/gtk.h>

#include <tavix/base/workers.h>

#include "shell/shell_commands.h"

namespace tavix::shell {

// WebKitGTK tells a page of a paste or a drop but withholds the files in it. The bridge script fetches them
// here and repeats the event. Both calls answer a list of {name, type, contentBase64}. For the main thread.
class OfferedFiles {
 public:
  OfferedFiles(GtkWidget* view, Workers& workers);
  OfferedFiles(const OfferedFiles&) = delete;
  OfferedFiles& operator=(const OfferedFiles&) = delete;

  // The files on the clipboard, or else its picture.
  void read_pasted(const Answer& answer);
  // The files that were last dragged onto the view.
  void read_dropped(Answer answer);

 private:
  void read_paths(std::vector<std::string> paths, Answer answer);

  Workers& workers_;
  std::vector<std::string> dragged_paths_;
};

}  // namespace tavix::shell
