/*
 * Keeps threads as rows of one table and reads them back by id or by bot. Creating a thread runs
 * either on the store's own database or inside a caller's transaction, and both ways end in the
 * same insert. The outcome of the last turn is not part of Thread but has its own query and
 * update.
 */
#include "chat_store/threads.h"

#include <tavix/sql/database.h>

namespace tavix {
namespace {

// Ends with a space, so that a WHERE clause can be appended directly.
const std::string select_threads =
    "SELECT id, bot_id, title, environment, vm_ref, created_at, updated_at FROM threads ";

}  // namespace

ThreadStore ChatStore::threads() {
  return ThreadStore(*this);
}

Result<Thread> ThreadStore::create_thread(std::string_view bot_id, std::string_view title) {
  return create_thread(database(), new_id(), bot_id, title);
}

Result<Thread> ThreadStore::create_thread(sql::Executor& transaction, std::string_view id,
                                          std::string_view bot_id, std::string_view title) {
  // Read once, so both times in the row and in the returned thread are equal.
  const auto now = store_.now();
  TRY(transaction.execute(
      "INSERT INTO threads (id, bot_id, title, created_at, updated_at) VALUES (?, ?, ?, ?, ?)", id, bot_id,
      title, now, now));
  // Built from the inserted values without reading the row back; environment and vm_ref keep their
  // defaults.
  return Thread{.id = std::string(id),
                .bot_id = std::string(bot_id),
                .title = std::string(title),
                .created_at = now,
                .updated_at = now};
}

Result<Thread> ThreadStore::get_thread(std::string_view id) {
  auto thread = TRY(database().query_optional<Thread>(select_threads + "WHERE id = ?", id));
  if (!thread) return fail("thread not found: {}", id);
  return std::move(*thread);
}

Result<std::vector<Thread>> ThreadStore::list_threads(std::string_view bot_id) {
  return database().query<Thread>(select_threads + "WHERE bot_id = ? ORDER BY updated_at DESC", bot_id);
}

Result<std::map<std::string, ThreadOutcome>> ThreadStore::thread_outcomes(std::string_view bot_id) {
  const auto rows = TRY(database().query<std::pair<std::string, ThreadOutcome>>(
      "SELECT id, last_outcome FROM threads WHERE bot_id = ?", bot_id));
  return std::map(rows.begin(), rows.end());
}

// An update that matches no row still succeeds, so a deleted thread causes no error here.
Result<> set_thread_outcome(sql::Executor& executor, std::string_view id, ThreadOutcome outcome) {
  TRY(executor.execute("UPDATE threads SET last_outcome = ? WHERE id = ?", outcome, id));
  return {};
}

Result<> ThreadStore::set_thread_outcome(std::string_view id, ThreadOutcome outcome) {
  // The namespace is needed: inside the class the member of the same name hides the free function.
  return tavix::set_thread_outcome(database(), id, outcome);
}

Result<> ThreadStore::set_thread_environment(std::string_view id, ComputerKind environment) {
  // Leaves updated_at as it is, so this does not move the thread up in list_threads.
  TRY(database().execute("UPDATE threads SET environment = ? WHERE id = ?", environment, id));
  return {};
}

Result<> ThreadStore::set_thread_vm_ref(std::string_view id, std::string_view vm_name) {
  TRY(database().execute("UPDATE threads SET vm_ref = ? WHERE id = ?", vm_name, id));
  return {};
}

}  // namespace tavix
