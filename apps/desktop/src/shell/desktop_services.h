#pragma once

#include <mutex>

#include <gio/gio.h>

#include "desktop/desktop.h"

namespace tavix::shell {

// What the rest of the user's desktop does for us: notifications, default programs, the launcher's badge.
// The calls block, so they are for workers.
class DesktopServices final : public desktop::Notifier, public desktop::Opener, public desktop::Badge {
 public:
  // Null when there is no session bus.
  explicit DesktopServices(GDBusConnection* bus) : bus_(bus) {}

  Result<> notify(const std::string& title, const std::string& body) override;
  Result<> open_url(const std::string& url) override;
  Result<> open_folder(const std::string& path) override;
  void set_badge(std::uint32_t count) override;

 private:
  GDBusConnection* const bus_;
  // libnotify keeps global state without a lock.
  std::mutex notifying_;
};

}  // namespace tavix::shell
