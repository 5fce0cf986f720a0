#pragma once

#include <atomic>
#include <functional>

#include <gtk/gtk.h>

#include "desktop/desktop.h"
#include "shell/main_thread.h"
#include "shell/window_state.h"

namespace tavix::shell {

// The program's one window. Apart from what desktop::Window offers, it belongs to the main thread.
class MainWindow final : public desktop::Window {
 public:
  // The window stays open on a close request; `on_close_request` decides what becomes of it.
  MainWindow(GtkApplication* application, MainThread& main_thread, const WindowState& state,
             const std::function<void()>& on_close_request);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  ~MainWindow();

  void present() override;
  bool is_focused() const override { return is_focused_; }

  void show_with(GtkWidget* content);
  void hide();
  void request_close();
  void minimize();
  void toggle_maximize();

  GtkWindow* get() const { return window_; }
  const WindowState& state() const { return state_; }

 private:
  void restore_place();
  void note_geometry();

  MainThread& main_thread_;
  GtkWindow* const window_;
  WindowState state_;
  std::atomic<bool> is_focused_ = false;
};

}  // namespace tavix::shell
