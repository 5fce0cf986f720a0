#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tavix/base/mutex.h>

namespace tavix::chat {

// The live view of a local VM. The address works for as long as anyone keeps `hold`.
struct LiveDesktop {
  std::string page_url;
  std::shared_ptr<const void> hold;
};

// The desktops that the window may show, by thread. An entry outlives the turn that made it.
// Safe on any thread.
class DesktopRegistry {
 public:
  // Replaces the thread's earlier desktop.
  void insert(const std::string& thread_id, LiveDesktop desktop);
  void remove(const std::string& thread_id);
  std::optional<std::string> live_view_url(std::string_view thread_id) const;

 private:
  mutable Mutex mutex_;
  std::map<std::string, LiveDesktop, std::less<>> desktops_ GUARDED_BY(mutex_);
};

}  // namespace tavix::chat
