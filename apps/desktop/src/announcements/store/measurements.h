#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/json/record.h>

#include "announcements/store/announcements.h"

namespace tavix::announcements {

// One observed value of a goal. The last three fields are absent when a person entered it.
struct MeasurementView {
  std::string goal_id;
  std::string value;
  std::string evidence;
  std::string recorded_at;
  std::optional<std::string> agent_id;
  std::optional<std::string> collection_day;
  std::optional<bool> target_met;

  static constexpr auto fields = json::fields("goalId", &MeasurementView::goal_id,                //
                                              "value", &MeasurementView::value,                   //
                                              "evidence", &MeasurementView::evidence,             //
                                              "recordedAt", &MeasurementView::recorded_at,        //
                                              "agentId", &MeasurementView::agent_id,              //
                                              "collectionDay", &MeasurementView::collection_day,  //
                                              "targetMet", &MeasurementView::target_met);
};

// How the metric monitor last fared with a goal: measured, still checking, to be tried again after a restart,
// or what stood in the way (the names of the schedulers' Obstacle).
enum class MonitorState { Checking, Measured, Retry, Source, Owner, Connection, Unverified };

constexpr auto enum_names(MonitorState) {
  using enum MonitorState;
  return names<MonitorState>({{Checking, "checking"},
                              {Measured, "measured"},
                              {Retry, "retry"},
                              {Source, "source"},
                              {Owner, "owner"},
                              {Connection, "connection"},
                              {Unverified, "unverified"}});
}

struct GoalMonitor {
  std::string goal_id;
  MonitorState state = MonitorState::Checking;
  std::string checked_at;
  std::int64_t retry_after = 0;

  static constexpr auto fields = json::fields("goalId", &GoalMonitor::goal_id,        //
                                              "state", &GoalMonitor::state,           //
                                              "checkedAt", &GoalMonitor::checked_at,  //
                                              "retryAfter", &GoalMonitor::retry_after);
};

// Only for a goal of an approved plan.
Result<> record_manual_measurement(Announcements& announcements, std::string_view plan_id,
                                   std::string_view goal_id, std::string_view value,
                                   std::string_view evidence);

// Newest first.
Result<std::vector<MeasurementView>> load_measurements(sql::Executor& database, std::string_view plan_id);
Result<std::vector<GoalMonitor>> load_monitors(sql::Executor& database, std::string_view plan_id);

}  // namespace tavix::announcements
