/*
 * Runs SQL on one SQLite handle and keeps the prepared statements for reuse, keyed by their text.
 * run() takes a statement out of the cache, binds, steps through the rows and puts it back however
 * it ends. The remaining methods manage state that outlives a statement: the sync level, an open
 * transaction and the log. The handle is opened without SQLite's own mutex, so callers must keep
 * to one thread at a time.
 */
#include "connection.h"

#include <tavix/base/scope_exit.h>
#include <tavix/base/text.h>

#include "checkpointer.h"

namespace tavix::sql {
namespace {

// Our own writers take turns before they reach SQLite; this is for other processes and for checkpoints.
constexpr int busy_timeout_milliseconds = 30'000;
constexpr std::size_t max_cached_statements = 512;

// SQLite calls this on the committing thread right after a commit. Any result but SQLITE_OK would
// surface as an error of the statement that committed.
int on_commit(void* checkpointer, sqlite3*, const char*, int pages_in_log) {
  static_cast<Checkpointer*>(checkpointer)->committed(pages_in_log);
  return SQLITE_OK;
}

// SQLite keeps statistics of its memory under one lock for the whole process, which every allocation of
// every connection then takes. Nothing here reads them, so they are off; this must come before SQLite starts.
void stop_memory_statistics() {
  // A static, so the call is made once even when several threads open connections together.
  static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)configured;
}

}  // namespace

Result<std::unique_ptr<Connection>> Connection::open(const std::string& path, Checkpointer* checkpointer) {
  stop_memory_statistics();
  auto connection = std::make_unique<Connection>();
  sqlite3* handle = nullptr;
  const int code = sqlite3_open_v2(
      path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
  // Taken over before the check: SQLite usually gives a handle even when opening fails, and it
  // must be closed and holds the error message.
  connection->handle_.reset(handle);
  if (code != SQLITE_OK) return connection->fail_with_last_error();
  sqlite3_busy_timeout(handle, busy_timeout_milliseconds);
  TRY(connection->execute_script(
      "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;"));
  // This replaces SQLite's own checkpoints in the commit.
  if (checkpointer) sqlite3_wal_hook(handle, on_commit, checkpointer);
  return connection;
}

Result<std::int64_t> Connection::run(std::string_view sql, std::span<const Parameter> parameters,
                                     RowHandler on_row) {
  auto owned = TRY(take_statement(sql));
  sqlite3_stmt* statement = owned.get();
  // Also runs when a check, a binding or the row handler fails, so the statement goes back reset
  // on each path.
  const ScopeExit keep([&] { put_back(sql, std::move(owned)); });

  const bool only_reads = sqlite3_stmt_readonly(statement) != 0;
  // BEGIN DEFERRED and COMMIT count as read-only for SQLite, so a snapshot can still open and end
  // its transaction.
  if (read_only_ && !only_reads) return fail("a snapshot cannot write");
  if (std::cmp_not_equal(sqlite3_bind_parameter_count(statement), parameters.size())) {
    return fail("the statement takes {} parameters, not {}", sqlite3_bind_parameter_count(statement),
                parameters.size());
  }
  for (int index = 0; const auto& parameter : parameters) {
    // SQLite numbers parameters from 1, hence the increment before the call.
    if (parameter.bind(statement, ++index) != SQLITE_OK) return fail_with_last_error();
  }

  for (int code = sqlite3_step(statement); code != SQLITE_DONE; code = sqlite3_step(statement)) {
    if (code != SQLITE_ROW) return fail_with_last_error();
    Row row(statement);
    TRY(on_row(row));
  }
  // SQLite keeps the count of the last write, so a read would otherwise report the changes of an
  // earlier statement.
  return only_reads ? 0 : sqlite3_changes64(handle_.get());
}

Result<> Connection::execute_script(std::string_view sql) {
  if (sqlite3_exec(handle_.get(), std::string(sql).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    return fail_with_last_error();
  return {};
}

// Prepares without running. The statement stays in the cache, so a run() of the same text on this
// connection need not prepare it again.
Result<bool> Connection::writes(std::string_view sql) {
  auto statement = TRY(take_statement(sql));
  const bool result = sqlite3_stmt_readonly(statement.get()) == 0;
  put_back(sql, std::move(statement));
  return result;
}

Result<> Connection::set_synced(bool synced) {
  if (synced == synced_) return {};
  TRY(execute_script(synced ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL"));
  synced_ = synced;
  return {};
}

bool Connection::roll_back() {
  // Autocommit is on exactly when no transaction is open. It is asked again after the ROLLBACK,
  // since that decides whether the connection can be reused.
  if (sqlite3_get_autocommit(handle_.get()) != 0) return true;
  return execute_script("ROLLBACK") && sqlite3_get_autocommit(handle_.get()) != 0;
}

Result<> Connection::checkpoint() {
  if (sqlite3_wal_checkpoint_v2(handle_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) !=
      SQLITE_OK)
    return fail_with_last_error();
  return {};
}

Result<Connection::Statement> Connection::take_statement(std::string_view sql) {
  // An entry with an empty handle means that its statement is running further up the stack; a
  // second one is then prepared.
  if (const auto cached = statements_.find(sql); cached != statements_.end() && cached->second)
    return std::move(cached->second);

  sqlite3_stmt* prepared = nullptr;
  const char* end = nullptr;
  const int code = sqlite3_prepare_v3(handle_.get(), sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &prepared, &end);
  Statement statement(prepared);
  if (code != SQLITE_OK) return fail_with_last_error();
  // Blank text or a lone comment prepares to no statement at all. `end` points behind the first
  // statement: "SELECT 1; " passes, while "SELECT 1; SELECT 2" leaves text over and fails.
  if (!statement || !text::is_blank(sql.substr(static_cast<std::size_t>(end - sql.data()))))
    return fail("expected exactly one SQL statement");
  return statement;
}

void Connection::put_back(std::string_view sql, Statement statement) {
  // Without the reset, a statement stopped midway would keep its read open and refuse new
  // bindings. The bindings are cleared as well, because a reset keeps them.
  sqlite3_reset(statement.get());
  sqlite3_clear_bindings(statement.get());
  if (const auto slot = statements_.find(sql); slot != statements_.end()) {
    // After a nested run of the same SQL the inner statement is here already; the outer one
    // replaces it.
    slot->second = std::move(statement);
    return;
  }
  // At the limit the whole cache is dropped. Running statements are not in it, so they survive and
  // are added again when they finish.
  if (statements_.size() >= max_cached_statements) statements_.clear();
  statements_.emplace(sql, std::move(statement));
}

std::unexpected<Error> Connection::fail_with_last_error() const {
  return fail("error returned from database: (code: {}) {}", sqlite3_extended_errcode(handle_.get()),
              sqlite3_errmsg(handle_.get()));
}

}  // namespace tavix::sql
