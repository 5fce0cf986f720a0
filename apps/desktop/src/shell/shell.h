#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "app/app.h"
#include "shell/desktop_services.h"
#include "shell/folder_dialog.h"
#include "shell/key_grab.h"
#include "shell/main_window.h"
#include "shell/page_bridge.h"
#include "shell/tray.h"
#include "shell/web_view.h"

namespace tavix::shell {

// The running instance: the back end with its window, tray and page. For the main thread.
class Shell final : desktop::Lifecycle {
 public:
  Shell(GtkApplication* application, os::Path program, os::Path data_folder);

  // Makes and starts the back end, and opens the window.
  Result<> start(const context::Deployment& deployment);

  // For this launch, and for every later one that is sent here.
  void handle_launch(std::span<char* const> arguments);

  // For when the main loop has ended. False when a worker is stuck: this object must then not be destroyed.
  [[nodiscard]] bool stop();
  bool wants_restart() const { return wants_restart_; }

 private:
  void restart() override;
  void quit();
  void handle_close_request();
  void open_externally(std::string url);

  GtkApplication* const application_;
  const os::Path program_;
  const os::Path data_folder_;
  std::atomic<bool> wants_restart_ = false;

  MainThread main_thread_;
  desktop::BackgroundState background_;
  DesktopServices services_;
  KeyGrab key_grab_;
  MainWindow window_;
  FolderDialog folder_dialog_;
  std::optional<WebView> view_;
  std::optional<PageBridge> bridge_;
  std::optional<Tray> tray_;
  // These two call all of the above from their threads, so they end first.
  Workers workers_;
  std::unique_ptr<app::App> app_;
};

}  // namespace tavix::shell
