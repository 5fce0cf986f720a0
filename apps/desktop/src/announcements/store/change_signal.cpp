/*
 * Raises are counted in a version that a listener compares with the last one it saw, so several
 * raises between two waits wake it once and none is lost.
 */
#include "announcements/store/change_signal.h"

namespace tavix::announcements {

bool ChangeSignal::Listener::wait(std::stop_token stop) {
  MutexLock lock(signal_.mutex_);
  lock.wait(signal_.raised_, stop, [&]() REQUIRES(signal_.mutex_) { return signal_.version_ != seen_; });
  seen_ = signal_.version_;
  return !stop.stop_requested();
}

ChangeSignal::Listener ChangeSignal::subscribe() {
  const MutexLock lock(mutex_);
  return {*this, version_};
}

void ChangeSignal::raise() {
  const MutexLock lock(mutex_);
  ++version_;
  raised_.notify_all();
}

}  // namespace tavix::announcements
