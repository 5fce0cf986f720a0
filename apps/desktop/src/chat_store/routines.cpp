/*
 * Keeps the routines table: creation computes the first due time, and the other methods read or
 * change rows by id. It runs nothing itself; whoever runs a routine passes the new times to
 * mark_routine_run. Times go through stored_time before they are written.
 */
#include "chat_store/routines.h"

#include <algorithm>

#include <tavix/sql/database.h>

#include "chat_store/bots.h"

namespace tavix {

RoutineStore ChatStore::routines() {
  return RoutineStore(*this);
}

Result<Routine> RoutineStore::create_routine(NewRoutine routine) {
  TRY(store_.bots().get_bot(routine.bot_id));
  const auto now = store_.clock().now();
  // An interval of 0 or -5 becomes 1, so the first run falls after the creation time; 3600 stays
  // 3600.
  const auto interval = std::max(routine.interval_seconds, 1);
  Routine created{.id = new_id(),
                  .bot_id = std::move(routine.bot_id),
                  .name = std::move(routine.name),
                  .prompt = std::move(routine.prompt),
                  .model = std::move(routine.model),
                  .interval_seconds = interval,
                  .next_run_at = stored_time(now + std::chrono::seconds(interval)),
                  .created_at = stored_time(now)};
  // Leaves out enabled and last_run_at, so the returned record matches the row only while the
  // column defaults equal those of Routine.
  TRY(database().execute(
      "INSERT INTO routines (id, bot_id, name, prompt, model, interval_seconds, next_run_at, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      created.id, created.bot_id, created.name, created.prompt, created.model, created.interval_seconds,
      created.next_run_at, created.created_at));
  return created;
}

Result<std::vector<Routine>> RoutineStore::list_routines() {
  return database().query<Routine>(
      "SELECT id, bot_id, name, prompt, model, interval_seconds, enabled, last_run_at, next_run_at, "
      "created_at FROM routines ORDER BY created_at");
}

// An unknown id updates no row and still succeeds, so a routine deleted while it runs causes no
// error here.
Result<> RoutineStore::mark_routine_run(std::string_view id, Timestamp last_run, Timestamp next_run) {
  TRY(database().execute("UPDATE routines SET last_run_at = ?, next_run_at = ? WHERE id = ?",
                         stored_time(last_run), stored_time(next_run), id));
  return {};
}

Result<> RoutineStore::set_routine_enabled(std::string_view id, bool enabled) {
  TRY(database().execute("UPDATE routines SET enabled = ? WHERE id = ?", enabled, id));
  return {};
}

Result<bool> RoutineStore::delete_routine(std::string_view id) {
  return TRY(database().execute("DELETE FROM routines WHERE id = ?", id)) > 0;
}

}  // namespace tavix
