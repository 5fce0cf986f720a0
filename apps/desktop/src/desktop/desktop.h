// What the features need of the user's desktop. The shell implements these over GTK, and the driver
// records the calls. Any thread may call them; none waits for the page.
#pragma once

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

// Hands things to the user's default programs and does not wait for them.
class Opener {
 public:
  virtual Result<> open_url(const std::string& url) = 0;
  virtual Result<> open_folder(const std::string& path) = 0;

 protected:
  ~Opener() = default;
};

// All of them, as `app` receives them. A feature takes only those it uses.
struct Desktop {
  Window& window;
  Notifier& notifier;
  Opener& opener;
};

}  // namespace tavix::desktop
