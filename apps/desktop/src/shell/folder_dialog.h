#pragma once

#include <gtk/gtk.h>

#include "desktop/desktop.h"
#include "shell/main_thread.h"

namespace tavix::shell {

// The folder picker as the back end asks for it. The call blocks, so it is for workers.
class FolderDialog final : public desktop::FolderPicker {
 public:
  FolderDialog(GtkWindow* parent, MainThread& main_thread) : parent_(parent), main_thread_(main_thread) {}

  std::optional<std::string> pick_folder(const std::string& title, std::stop_token stop) override;

 private:
  GtkWindow* const parent_;
  MainThread& main_thread_;
};

}  // namespace tavix::shell
