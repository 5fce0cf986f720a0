#pragma once

#include <functional>

#include <libayatana-appindicator/app-indicator.h>

#include <tavix/os/files.h>

#include "shell/glib.h"

namespace tavix::shell {

// The icon in the system tray, with its menu. For the main thread.
class Tray {
 public:
  // A tray reads its icons from files, so ours is written to `icon_folder`.
  Tray(const os::Path& icon_folder, std::function<void()> on_open, std::function<void()> on_quit);

 private:
  Object<AppIndicator> indicator_;
};

}  // namespace tavix::shell
