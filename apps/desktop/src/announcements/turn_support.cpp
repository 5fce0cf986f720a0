/*
 * Passes what a chat turn asks of missions on to the objects that hold the answer, keeping no
 * state of its own between calls.
 */
#include "announcements/turn_support.h"

#include "announcements/mission/checkpoint_store.h"

namespace tavix::announcements {

// Each call builds a new store, even for the same thread. The stop token moves into its
// MissionTurn, beside the thread and the scheduled flag.
std::shared_ptr<core::CheckpointStore> TurnSupport::checkpoint_store(const std::string& thread_id,
                                                                     bool scheduled, std::stop_token stop) {
  return std::make_shared<mission::MissionCheckpointStore>(
      announcements_, director_, notifications_, mission::MissionTurn{thread_id, scheduled, std::move(stop)},
      secrets_);
}

std::string TurnSupport::read_team_memory(std::string_view team_id) {
  return second_brain_.read_team_memory(team_id);
}

void TurnSupport::mission_completed() {
  notifications_.notify(MissionNotifications::Outcome::Completed);
}

void TurnSupport::mission_failed() {
  notifications_.notify(MissionNotifications::Outcome::Failed);
}

}  // namespace tavix::announcements
