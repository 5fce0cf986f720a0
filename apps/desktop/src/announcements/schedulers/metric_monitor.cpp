/*
 * Runs the daily check of goals as a small state machine in the announcement_monitor table. A pass
 * claims the due goals by setting them to 'checking' and posts a job for each to the work queue.
 * The job observes the goal and has record_outcome close the claim. The day stored with the claim
 * ties these steps together: a row that has since moved to another day or state is left alone.
 */
#include "announcements/schedulers/metric_monitor.h"

#include <algorithm>
#include <tuple>

#include <tavix/base/log.h>
#include <tavix/base/wait.h>

#include "mcp_state/mcp_state.h"

namespace tavix::announcements {
namespace {

constexpr Log logger{"tavix_desktop::announcements::coordination::monitor"};
constexpr auto period = 60s;
constexpr auto retry_delay = 1h;

// ?1 is today, ?2 the Unix time, ?3 whether a server has connected since the last pass.
constexpr std::string_view due_goals = R"sql(
  SELECT c.announcement_id, coalesce(c.approved_on, c.metrics_since), goal.value
  FROM announcement_coordination c JOIN json_each(c.goals) goal
  LEFT JOIN announcement_monitor m
    ON m.announcement_id = c.announcement_id AND m.goal_id = json_extract(goal.value, '$.id')
  WHERE coalesce(c.approved_on, c.metrics_since) <= ?1 AND c.state IN ('running', 'finished', 'interrupted')
  AND (m.day IS NULL OR m.day < ?1 OR (
    m.day = ?1 AND m.state NOT IN ('measured', 'checking') AND (m.retry_after <= ?2 OR (?3 AND m.state = 'source'))))
  AND NOT EXISTS (
    SELECT 1 FROM announcement_measurements
    WHERE announcement_id = c.announcement_id AND goal_id = json_extract(goal.value, '$.id') AND collection_day = ?1)
)sql";

// A goal has one row, reused day after day. due_goals skips 'checking' on the same day, so a later
// pass does not claim a running observation again. Once the stored day is past, the stored state
// no longer holds the goal back.
constexpr std::string_view claim_goal = R"sql(
  INSERT INTO announcement_monitor (announcement_id, goal_id, day, state, checked_at, retry_after)
  VALUES (?1, ?2, ?3, 'checking', ?4, 0)
  ON CONFLICT (announcement_id, goal_id) DO UPDATE SET day = ?3, state = 'checking', checked_at = ?4, retry_after = 0
)sql";

}  // namespace

Result<std::vector<DueGoal>> claim_due_goals(Announcements& announcements, bool new_server) {
  const auto now = announcements.clock().now();
  const auto today = local_date(now);
  const auto day = format_date(today);
  const auto checked_at = announcements.now();
  // Reading and claiming share one transaction, so no goal is returned unless its claim is stored
  // with it.
  return stored(announcements.database().transaction(
      [&](sql::Transaction& transaction) -> Result<std::vector<DueGoal>> {
        const auto rows = TRY(transaction.query<std::tuple<std::string, std::string, std::string>>(
            due_goals, day, unix_seconds(now), new_server));
        std::vector<DueGoal> claimed;
        for (const auto& [plan_id, start, goal_text] : rows) {
          auto goal = json::read<Goal>(goal_text);
          if (!goal) continue;
          TRY(transaction.execute(claim_goal, plan_id, goal->id, day, checked_at));
          claimed.push_back({plan_id, std::move(*goal), start, today});
        }
        return claimed;
      }));
}

Result<> record_outcome(Announcements& announcements, const DueGoal& due, const KpiOutcome& outcome) {
  const auto day = format_date(due.day);
  const auto now = announcements.now();
  // An attempt that fails at 10:00 may be claimed again from 11:00. The time is written for a
  // measured goal too, where due_goals ignores it.
  const auto retry_after = unix_seconds(announcements.clock().now() + retry_delay);
  return stored(announcements.database().transaction([&](sql::Transaction& transaction) -> Result<> {
    const auto changed = TRY(transaction.execute(
        "UPDATE announcement_monitor SET state = ?, checked_at = ?, retry_after = ? "
        "WHERE announcement_id = ? AND goal_id = ? AND day = ? AND state = 'checking'",
        outcome ? "measured" : name_of(outcome.error()), now, retry_after, due.plan_id, due.goal.id, day));
    // No changed row means that the claim has been taken over, for example by a pass after
    // midnight, and the late value is dropped. A failed observation ends here as well, with its
    // obstacle as the state.
    if (changed != 1 || !outcome) return {};
    TRY(transaction.execute(
        "INSERT INTO announcement_measurements "
        "(announcement_id, goal_id, value, evidence, recorded_at, collection_day, agent_id, target_met) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (announcement_id, goal_id, collection_day) DO NOTHING",
        due.plan_id, due.goal.id, outcome->value, outcome->evidence, now, day, due.goal.owner_id,
        evaluate_target(due.goal.target, outcome->value)));
    return {};
  }));
}

void MetricMonitor::run_kpi_monitor(const updates::UpdateGate& update_gate) {
  workers_.repeat(context_.announcements.clock(), period, [this, &update_gate] {
    if (update_gate.require_up_to_date()) run_once();
  });
}

void MetricMonitor::run_once() {
  auto claimed = claim_due_goals(context_.announcements, has_new_server());
  if (!claimed) return logger.error("Daily metric scan: {}", claimed.error().message());
  for (auto& goal : *claimed) observations_.post([this, due = std::move(goal)] { measure_goal(due); });
}

bool MetricMonitor::has_new_server() {
  const auto earlier = std::exchange(known_servers_, context_.mcp.connected_servers());
  // std::ranges::includes needs both lists sorted. From [a, b] to [a, c] there is a new server,
  // from [a, b] to [a] there is none. On the first pass the earlier list is empty, so any
  // connected server counts as new.
  return !std::ranges::includes(earlier, known_servers_);
}

// The owner is engaged while it is asked, so that its removal stops the observation and waits for it: the
// goal is then one whose owner is gone, before the removal answers.
void MetricMonitor::measure_goal(const DueGoal& due) {
  auto engagement = context_.engagements.engage({due.goal.owner_id});
  const LinkedStop stop(workers_.stopping(), engagement ? engagement->stop() : std::stop_token());
  auto outcome = engagement ? observe_kpi(context_, due, stop.token()) : std::unexpected(Obstacle::Owner);
  // On shutdown the outcome may stem from the stop itself, so nothing is recorded and the row
  // stays at 'checking'.
  if (workers_.stopping().stop_requested()) return;
  // A removal during the observation wins over a value that still arrived.
  if (engagement && engagement->stop().stop_requested()) outcome = std::unexpected(Obstacle::Owner);
  const auto saved = record_outcome(context_.announcements, due, outcome);
  if (!saved) logger.error("Could not save daily metric: {}", saved.error().message());
}

}  // namespace tavix::announcements
