#include "announcements/store/change_signal.h"

namespace tavix::announcements {

bool ChangeSignal::Listener::wait(std::stop_token stop) {
  std::unique_lock lock(signal_.mutex_);
  signal_.raised_.wait(lock, stop, [&] { return signal_.version_ != seen_; });
  seen_ = signal_.version_;
  return !stop.stop_requested();
}

ChangeSignal::Listener ChangeSignal::subscribe() {
  const std::lock_guard lock(mutex_);
  return {*this, version_};
}

void ChangeSignal::raise() {
  const std::lock_guard lock(mutex_);
  ++version_;
  raised_.notify_all();
}

}  // namespace tavix::announcements
