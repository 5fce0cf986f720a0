/*
 * Moves tasks and their plan through the stages of a run. A task is claimed or blocked while
 * queued and settled while running, and the plan finishes once no task is left in either state.
 * interrupt_plan() closes whatever is still open when the run cannot continue.
 */
#include "announcements/store/tasks.h"

#include "announcements/store/storage_error.h"

namespace tavix::announcements {

// Of several callers only one can see a count of 1, so true means this caller owns the run. A
// checkpoint that already exists is kept; otherwise the JSON text 'null' is stored.
Result<bool> claim_task(sql::Executor& database, std::string_view plan_id, std::string_view task_id) {
  return TRY(stored(database.execute(
             "UPDATE announcement_tasks SET state = 'running', checkpoint = coalesce(checkpoint, 'null') "
             "WHERE announcement_id = ? AND id = ? AND state = 'queued'",
             plan_id, task_id))) == 1;
}

Result<std::int64_t> block_task(sql::Executor& database, std::string_view plan_id, std::string_view task_id) {
  return stored(database.execute(
      "UPDATE announcement_tasks SET state = 'blocked', error = 'A prerequisite task did not complete.' "
      "WHERE announcement_id = ? AND id = ? AND state = 'queued'",
      plan_id, task_id));
}

Result<> settle_task(sql::Executor& database, std::string_view plan_id, std::string_view task_id,
                     TaskState state, std::string text) {
  // Just one of the two receives the text; the other stays empty.
  std::optional<std::string> output;
  std::optional<std::string> error;
  (state == TaskState::Ready ? output : error) = std::move(text);
  // The conditions see the row as it was before the update, so output IS NOT NULL asks about an
  // output stored earlier, not the one bound here. With 'A' stored and no dispatch under way,
  // settling as Failed still gives ready, keeps 'A' and clears the error.
  TRY(stored(database.execute(
      "UPDATE announcement_tasks SET "
      "state = CASE WHEN dispatching = 1 THEN 'unconfirmed' "
      "WHEN output IS NOT NULL THEN 'ready' ELSE ? END, "
      "output = coalesce(output, ?), "
      "error = CASE WHEN output IS NOT NULL THEN NULL WHEN dispatching = 1 THEN ? ELSE ? END, "
      "checkpoint = NULL WHERE announcement_id = ? AND id = ? AND state = 'running'",
      state, output, operation_interrupted, error, plan_id, task_id)));
  return {};
}

// The search for open tasks and the change of state are one statement, so no task can be added
// between them. Failed or blocked tasks do not hold the plan back.
Result<bool> finish_plan(sql::Executor& database, std::string_view plan_id) {
  return TRY(stored(database.execute("UPDATE announcement_coordination SET state = 'finished' "
                                     "WHERE announcement_id = ?1 AND state = 'running' AND NOT EXISTS ("
                                     "SELECT 1 FROM announcement_tasks WHERE announcement_id = ?1 "
                                     "AND state IN ('queued', 'running'))",
                                     plan_id))) == 1;
}

Result<> interrupt_plan(Announcements& announcements, std::string_view plan_id) {
  return stored(announcements.database().transaction([&](sql::Transaction& transaction) -> Result<> {
    // The WHERE clause admits only two states, so the second branch of each iif means queued. Both
    // updates share a transaction, so the plan is not marked interrupted while its tasks still
    // look open.
    TRY(transaction.execute(
        "UPDATE announcement_tasks SET state = iif(state = 'running', 'unconfirmed', 'blocked'), "
        "error = iif(state = 'running', 'The task result could not be saved.', "
        "'Execution stopped before this task.') "
        "WHERE announcement_id = ? AND state IN ('running', 'queued')",
        plan_id));
    TRY(transaction.execute(
        "UPDATE announcement_coordination "
        "SET state = 'interrupted', error = 'Execution stopped. Saved results are still available.' "
        "WHERE announcement_id = ? AND state = 'running'",
        plan_id));
    return {};
  }));
}

}  // namespace tavix::announcements
