#pragma once

#include "desktop/desktop.h"
#include "shell/main_thread.h"

namespace tavix::shell {

// The global shortcut, as a grab of its keys on the X server. Made and destroyed on the main thread.
class KeyGrab final : public desktop::GlobalShortcut {
 public:
  explicit KeyGrab(MainThread& main_thread);
  KeyGrab(const KeyGrab&) = delete;
  KeyGrab& operator=(const KeyGrab&) = delete;
  ~KeyGrab() { release(); }

  Result<> register_shortcut(const std::string& accelerator, std::function<void()> on_press) override;
  void unregister_shortcut() override;

 private:
  Result<> grab(const std::string& accelerator);
  void release();

  MainThread& main_thread_;
  const bool is_supported_;
  // In GTK's notation; empty for none.
  std::string grabbed_;
  std::function<void()> on_press_;
};

}  // namespace tavix::shell
