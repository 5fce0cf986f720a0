/*
 * Gathers mission outcomes and messages into a batch and shows it as one desktop notification. The
 * first event posts a delivery that waits on a worker, and later ones join until it runs.
 */
#include "mission_notifications/mission_notifications.h"

#include <vector>

#include <tavix/base/log.h>
#include <tavix/base/text.h>

namespace tavix {
namespace {

constexpr Log logger{"tavix_desktop::mission_notifications"};
constexpr auto batch_time = 8s;

std::string count_line(std::uint64_t completed, std::uint64_t failed) {
  if (failed == 0)
    return completed == 1 ? "Mission complete" : fmt::format("{} missions completed", completed);
  if (completed == 0) return failed == 1 ? "Mission failed" : fmt::format("{} missions failed", failed);
  return fmt::format("Missions completed ({}) · failed ({})", completed, failed);
}

}  // namespace

void MissionNotifications::notify(Outcome outcome) {
  if (window_.is_focused()) return;
  const MutexLock lock(mutex_);
  // Must come before the count: only an empty batch posts a delivery, so counting first would
  // leave it without one.
  open_batch();
  ++(outcome == Outcome::Completed ? batch_.completed : batch_.failed);
}

void MissionNotifications::notify(std::string message) {
  const MutexLock lock(mutex_);
  open_batch();
  batch_.messages.insert(std::move(message));
}

void MissionNotifications::open_batch() {
  if (!batch_.empty()) return;
  workers_.post([this] {
    if (clock_.sleep_for(batch_time, workers_.stopping())) deliver();
  });
}

void MissionNotifications::deliver() {
  Batch batch;
  {
    const MutexLock lock(mutex_);
    // Leaves an empty batch behind, so the next event opens a new one, and the notifier is called
    // without the lock.
    std::swap(batch, batch_);
  }
  std::vector<std::string> lines(batch.messages.begin(), batch.messages.end());
  // Checked again, as the user may have returned during the wait. Messages are shown regardless.
  if (batch.completed + batch.failed > 0 && !window_.is_focused()) {
    lines.push_back(count_line(batch.completed, batch.failed));
  }
  if (lines.empty()) return;
  if (const auto shown = notifier_.notify("tavix", text::join(lines, "\n")); !shown) {
    logger.warn("Could not deliver a mission notification: {}", shown.error().message());
  }
}

}  // namespace tavix
