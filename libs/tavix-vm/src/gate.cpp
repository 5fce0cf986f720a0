/*
 * Lets one holder in at a time: enter() sets taken_ under mutex_, and destroying the Pass clears
 * it and wakes the waiters, so a Gate must outlive its Pass.
 */
#include "gate.h"

namespace tavix::vm {

Gate::Pass Gate::enter(const Wait& wait) {
  MutexLock lock(mutex_);
  if (!wait_for(left_, lock, wait, [this]() REQUIRES(mutex_) { return !taken_; })) return nullptr;
  taken_ = true;
  return Pass(this);
}

void Gate::Leave::operator()(Gate* gate) const {
  const MutexLock lock(gate->mutex_);
  gate->taken_ = false;
  gate->left_.notify_all();
}

}  // namespace tavix::vm
