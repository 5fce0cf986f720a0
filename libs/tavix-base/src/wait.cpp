#include <algorithm>

#include <tavix/base/wait.h>

namespace tavix {

using std::chrono::steady_clock;

Wait Wait::at_most(Duration limit, std::stop_token stop) {
  const auto now = steady_clock::now();
  return {now + std::min(limit, steady_clock::time_point::max() - now), std::move(stop)};
}

Wait Wait::until_stopped(std::stop_token stop) {
  return {std::nullopt, std::move(stop)};
}

bool Wait::expired() const {
  return remaining() == Duration::zero();
}

std::optional<Duration> Wait::remaining() const {
  if (!deadline) return std::nullopt;
  return std::max(Duration::zero(), *deadline - steady_clock::now());
}

LinkedStop::LinkedStop(std::stop_token first, std::stop_token second)
    : first_(std::move(first), Forward{source_}), second_(std::move(second), Forward{source_}) {}

}  // namespace tavix
