/*
 * Stores measurements that a person enters for a plan's goals, and reads back both the
 * measurements and the monitor states. Database failures pass through stored(), while rejected
 * input returns its own message.
 */
#include "announcements/store/measurements.h"

#include <tavix/base/text.h>

#include "announcements/plan/answer_text.h"

namespace tavix::announcements {

Result<> record_manual_measurement(Announcements& announcements, std::string_view plan_id,
                                   std::string_view goal_id, std::string_view value,
                                   std::string_view evidence) {
  constexpr std::size_t max_value_bytes = 200;
  constexpr std::size_t max_evidence_bytes = 1000;
  if (!is_filled(value, max_value_bytes) || !is_filled(evidence, max_evidence_bytes)) {
    return fail("Enter a measured value and its source.");
  }
  // Approval and goal are checked inside the insert itself, so neither can change between a check
  // and the write. An unknown or unapproved plan, or a goal id missing from the plan's goals JSON,
  // selects no row and gives a count of 0.
  const auto inserted = TRY(stored(announcements.database().execute(
      "INSERT INTO announcement_measurements (announcement_id, goal_id, value, evidence, recorded_at) "
      "SELECT announcement_id, ?2, ?3, ?4, ?5 FROM announcement_coordination c "
      "WHERE announcement_id = ?1 AND approved_on IS NOT NULL "
      "AND EXISTS (SELECT 1 FROM json_each(c.goals) g WHERE json_extract(g.value, '$.id') = ?2)",
      plan_id, goal_id, text::trim(value), text::trim(evidence), announcements.now())));
  if (inserted != 1) return fail("Choose a goal from an approved plan.");
  return {};
}

Result<std::vector<MeasurementView>> load_measurements(sql::Executor& database, std::string_view plan_id) {
  // The order follows sequence rather than recorded_at, so equal timestamps or a clock set back do
  // not disturb it.
  return stored(database.query<MeasurementView>(
      "SELECT goal_id, value, evidence, recorded_at, agent_id, collection_day, target_met "
      "FROM announcement_measurements WHERE announcement_id = ? ORDER BY sequence DESC",
      plan_id));
}

Result<std::vector<GoalMonitor>> load_monitors(sql::Executor& database, std::string_view plan_id) {
  return stored(database.query<GoalMonitor>(
      "SELECT goal_id, state, checked_at, retry_after FROM announcement_monitor WHERE announcement_id = ?",
      plan_id));
}

}  // namespace tavix::announcements
