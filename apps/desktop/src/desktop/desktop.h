// What the features need of the user's desktop. The shell implements these over GTK, and the driver
// records the calls. Any thread may call them; none waits for the page.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include <tavix/base/result.h>

namespace tavix::desktop {

class Window {
 public:
  // Shows the window and gives it the input focus.
  virtual void present() = 0;
  virtual bool is_focused() const = 0;

 protected:
  ~Window() = default;
};

class Notifier {
 public:
  virtual Result<> notify(const std::string& title, const std::string& body) = 0;

 protected:
  ~Notifier() = default;
};

// Hands things to the user's default programs, or to what the desktop falls back on, and waits only to see
// whether one refuses. When none takes it, the error is a sentence for the user.
class Opener {
 public:
  virtual Result<> open_url(const std::string& url) = 0;
  virtual Result<> open_folder(const std::string& path) = 0;

 protected:
  ~Opener() = default;
};

class FolderPicker {
 public:
  // Waits for the user. Nothing when they cancel, or when `stop` ends the wait.
  virtual std::optional<std::string> pick_folder(const std::string& title, std::stop_token stop) = 0;

 protected:
  ~FolderPicker() = default;
};

// The number on the program's icon, on desktops that show one. Zero removes it.
class Badge {
 public:
  virtual void set_badge(std::uint32_t count) = 0;

 protected:
  ~Badge() = default;
};

// The program's one key combination that works in every other program too.
class GlobalShortcut {
 public:
  // An accelerator is written as "CmdOrCtrl+Alt+Space". It takes the place of the former one, which stays
  // in force when the new one is refused. The handler must not block.
  virtual Result<> register_shortcut(const std::string& accelerator, std::function<void()> on_press) = 0;
  virtual void unregister_shortcut() = 0;

 protected:
  ~GlobalShortcut() = default;
};

class Lifecycle {
 public:
  // Returns at once; the program then quits and starts again.
  virtual void restart() = 0;

 protected:
  ~Lifecycle() = default;
};

// Whether closing the window only hides it.
struct BackgroundState {
  std::atomic<bool> enabled = true;
};

// All of them, as `app` receives them. A feature takes only those it uses.
struct Desktop {
  Window& window;
  Notifier& notifier;
  Opener& opener;
  FolderPicker& folder_picker;
  Badge& badge;
  GlobalShortcut& shortcut;
  Lifecycle& lifecycle;
  BackgroundState& background;
};

}  // namespace tavix::desktop
