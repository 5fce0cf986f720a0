#include "chat/desktop_registry.h"

#include <utility>

namespace tavix::chat {

// Letting go of the last hold stops a relay, which takes time, so both changes do it after the lock.

void DesktopRegistry::insert(const std::string& thread_id, LiveDesktop desktop) {
  const MutexLock lock(mutex_);
  std::swap(desktops_[thread_id], desktop);
}

void DesktopRegistry::remove(const std::string& thread_id) {
  MutexLock lock(mutex_);
  const auto removed = desktops_.extract(thread_id);
  lock.unlock();
}

std::optional<std::string> DesktopRegistry::live_view_url(std::string_view thread_id) const {
  const MutexLock lock(mutex_);
  const auto entry = desktops_.find(thread_id);
  if (entry == desktops_.end()) return std::nullopt;
  return entry->second.page_url;
}

}  // namespace tavix::chat
