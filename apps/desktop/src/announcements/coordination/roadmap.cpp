/*
 * Looks once a minute for approved plans with work waiting and decides for each whether it may go
 * ahead. The owners of the due work are checked first; if all can work, the due items are queued
 * and the plan is set running, otherwise it is marked with an error and the user is told. Because
 * that check runs outside a transaction, each change afterwards depends on the plan still being in
 * the state that the scan saw. Deadline notices follow, whatever became of the plans.
 */
#include "announcements/coordination/roadmap.h"

#include <algorithm>

#include <tavix/base/log.h>

#include "announcements/store/backlog.h"

namespace tavix::announcements {
namespace {

using enum CoordinationState;

constexpr Log logger{"tavix_desktop::announcements::coordination::roadmap"};
constexpr auto period = 60s;

// A running plan is chosen only for its backlog, since its own run starts the tasks already
// queued. A finished plan is chosen for queued tasks as well, as no run is left to start them.
constexpr std::string_view plans_with_waiting_work = R"sql(
  SELECT announcement_id, state FROM announcement_coordination c
  WHERE approved_on IS NOT NULL AND state IN ('running', 'finished') AND (backlog <> '[]' OR (
    state = 'finished' AND EXISTS (
      SELECT 1 FROM announcement_tasks t WHERE t.announcement_id = c.announcement_id AND t.state = 'queued')))
)sql";

// Of the backlog items that are due, and of the queued tasks that no run is looking after.
constexpr std::string_view owners_of_waiting_work = R"sql(
  SELECT json_extract(item.value, '$.ownerId') FROM announcement_coordination c, json_each(c.backlog) item
  WHERE c.announcement_id = ?1 AND date(c.approved_on, (json_extract(item.value, '$.day') - 1) || ' days') <= ?2
  UNION
  SELECT t.owner_id FROM announcement_tasks t JOIN announcement_coordination c USING (announcement_id)
  WHERE c.announcement_id = ?1 AND c.state = 'finished' AND t.state = 'queued'
)sql";

// A notice's operation names its kind, task and date, so each is posted once.
constexpr std::string_view post_deadline_notices = R"sql(
  WITH work(plan_id, approved_on, id, day) AS (
    SELECT c.announcement_id, c.approved_on, t.id, t.day
    FROM announcement_tasks t JOIN announcement_coordination c USING (announcement_id) WHERE t.state <> 'ready'
    UNION ALL
    SELECT c.announcement_id, c.approved_on, json_extract(item.value, '$.id'), json_extract(item.value, '$.day')
    FROM announcement_coordination c, json_each(c.backlog) item
  ), dated AS (
    SELECT plan_id, id, date(approved_on, (day - 1) || ' days') AS due FROM work
  ), notices AS (
    SELECT *, iif(due = ?1, 'due', 'overdue') AS kind FROM dated WHERE due <= ?1
  )
  INSERT INTO announcement_channel (announcement_id, operation, task_id, kind, body)
  SELECT plan_id, kind || ':' || id || ':' || due, id, kind, due FROM notices WHERE true
  ON CONFLICT (announcement_id, operation) DO NOTHING
)sql";

// False, with nothing done, when the plan has left the state in which its owners were checked.
Result<bool> promote_if_still(sql::Transaction& transaction, const std::string& plan_id,
                              CoordinationState state, Date today) {
  // Read again inside the transaction. If the scan saw a finished plan that someone has since set
  // running, the states differ and nothing is promoted.
  const auto present = TRY(stored(transaction.query_one<CoordinationState>(
      "SELECT state FROM announcement_coordination WHERE announcement_id = ?", plan_id)));
  if (present != state) return false;
  TRY(promote_due_backlog(transaction, plan_id, today));
  return true;
}

}  // namespace

void Roadmap::run_daily_roadmap(Workers& workers, const updates::UpdateGate& update_gate) {
  // The repeated pass keeps references to this object and to the gate, so both must live as long
  // as it can run.
  workers.repeat(announcements_.clock(), period, [this, &update_gate] {
    if (update_gate.require_up_to_date()) run_once();
  });
}

void Roadmap::run_once() {
  auto& database = announcements_.database();
  // Taken once, so that a pass that crosses midnight uses the same day for promotion and for
  // notices.
  const auto today = local_date(announcements_.clock().now());
  const auto plans =
      stored(database.query<std::pair<std::string, CoordinationState>>(plans_with_waiting_work));
  if (!plans) return logger.error("Daily plan scan: {}", plans.error().message());

  for (const auto& [plan_id, state] : *plans) {
    const auto scheduled = schedule_plan(plan_id, state, today);
    // One plan's failure is only logged, so the other plans and the notices still get their turn.
    if (!scheduled) logger.error("Could not schedule plan: {}", scheduled.error().message());
  }
  const auto posted = stored(database.execute(post_deadline_notices, format_date(today)));
  if (!posted) logger.error("Plan deadline scan: {}", posted.error().message());
}

// The owners are checked outside any transaction, since a check may wait for the keyring.
Result<> Roadmap::schedule_plan(const std::string& plan_id, CoordinationState state, Date today) {
  // Day 1 falls on the day of approval, so an item of day 3 counts from two days after it. Until
  // then its owner is not checked.
  const auto owners = TRY(stored(
      announcements_.database().query<std::string>(owners_of_waiting_work, plan_id, format_date(today))));
  // Needed because all_of is true for an empty list: a finished plan whose items all lie in the
  // future would be set running on every pass.
  if (owners.empty()) return {};
  // A single owner who cannot work holds back the whole plan, including the due work of the
  // others.
  const bool can_work = std::ranges::all_of(
      owners, [&](const std::string& owner) { return check_scheduled_connection(chat_, owner).has_value(); });
  return can_work ? release_work(plan_id, state, today) : hold_work_back(plan_id, state, today);
}

Result<> Roadmap::release_work(const std::string& plan_id, CoordinationState state, Date today) {
  const bool released = TRY(announcements_.transaction([&](sql::Transaction& transaction) -> Result<bool> {
    if (!TRY(promote_if_still(transaction, plan_id, state, today))) return false;
    // In the same transaction as the promotion, so the plan never shows as running without its due
    // tasks. Clearing the error also lets hold_work_back() notify again if an owner fails later.
    TRY(stored(transaction.execute(
        "UPDATE announcement_coordination SET state = 'running', error = NULL WHERE announcement_id = ?",
        plan_id)));
    return true;
  }));
  if (!released) return {};
  // A plan that was already running has a run waiting for changes, and raising one makes it read
  // the new tasks. A second run beside it would break the rule of one run for each plan. Only a
  // plan that this transaction took from finished to running gets a new one.
  if (state == Running) {
    announcements_.changes().raise();
  } else {
    plan_runs_.spawn_plan_execution(plan_id, /*scheduled=*/true);
  }
  return {};
}

Result<> Roadmap::hold_work_back(const std::string& plan_id, CoordinationState state, Date today) {
  // A finished plan still has its due items queued here, and they count as waiting work on the
  // next pass. If its state has changed meanwhile, the promotion does nothing and the update
  // matches no row.
  const auto marked =
      TRY(announcements_.transaction([&](sql::Transaction& transaction) -> Result<std::int64_t> {
        // A running plan would start whatever is queued, so its items stay in the backlog.
        if (state == Finished) TRY(promote_if_still(transaction, plan_id, state, today));
        return stored(
            transaction.execute("UPDATE announcement_coordination SET error = ? WHERE announcement_id = ? "
                                "AND state = ? AND error IS NULL",
                                "Daily work is waiting. Check the assigned agents and enable scheduled use "
                                "for their model connections in Settings.",
                                plan_id, state));
      }));
  // The update matches only while no error is stored. The first pass that holds the plan back
  // marks one row and notifies; the next one, a minute later, marks none and stays quiet until the
  // error is cleared.
  if (marked == 1) notifications_.notify("Daily work needs attention. Check your model settings in tavix.");
  return {};
}

}  // namespace tavix::announcements
