#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <tavix/base/mutex.h>
#include <tavix/base/scope_exit.h>
#include <tavix/sql/database.h>

#include "checkpointer.h"
#include "connection.h"

namespace tavix::sql {
namespace {

// Lets a number of holders in at once, strictly in the order they asked.
class FairGate {
 public:
  explicit FairGate(std::size_t capacity) : admitted_below_(capacity) {}

  void lock() {
    MutexLock lock(mutex_);
    const auto ticket = next_ticket_++;
    lock.wait(advanced_, [&]() REQUIRES(mutex_) { return ticket < admitted_below_; });
  }

  void unlock() {
    const MutexLock lock(mutex_);
    ++admitted_below_;
    advanced_.notify_all();
  }

 private:
  Mutex mutex_;
  std::condition_variable advanced_;
  std::uint64_t next_ticket_ GUARDED_BY(mutex_) = 0;
  std::uint64_t admitted_below_ GUARDED_BY(mutex_);
};

// SQLite would create the file readable by everyone; its WAL takes the mode that the file has.
Result<> create_private_file(const std::string& path) {
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (file < 0 && errno != EEXIST)
    return fail("unable to open database file: {}", std::generic_category().message(errno));
  if (file >= 0) close(file);
  return {};
}

}  // namespace

class Database::Pool {
 public:
  enum class Access { Read, Write };

  Pool(std::string path, std::size_t max_connections)
      : path_(std::move(path)), connection_gate_(max_connections), checkpointer_(path_) {}

  // A writer waits for its turn before it takes a connection, so waiting writers never hold up readers.
  Result<> use(Access access, FunctionRef<Result<>(Connection&)> work) {
    TRY(enter());
    const ScopeExit leaving([&] { leave(); });
    std::unique_lock writer_turn(writer_gate_, std::defer_lock);
    if (access == Access::Write) writer_turn.lock();
    const std::scoped_lock connection_turn(connection_gate_);

    auto connection = TRY(take_connection());
    const ScopeExit returning([&] {
      // One still in a transaction, or that cannot be made to sync its commits again, is closed, lest a
      // later user write into that transaction or lose its commits.
      if (!connection->roll_back() || !connection->set_synced(true)) return;
      const MutexLock lock(mutex_);
      idle_.push_back(std::move(connection));
    });
    connection->set_read_only(access == Access::Read);
    return work(*connection);
  }

 private:
  Result<> enter() {
    const MutexLock lock(mutex_);
    if (!users_.insert(std::this_thread::get_id()).second)
      return fail("this thread already holds a database connection");
    return {};
  }

  void leave() {
    const MutexLock lock(mutex_);
    users_.erase(std::this_thread::get_id());
  }

  Result<std::unique_ptr<Connection>> take_connection() {
    if (const MutexLock lock(mutex_); !idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      return connection;
    }
    return Connection::open(path_, &checkpointer_);
  }

  std::string path_;
  FairGate writer_gate_{1};
  FairGate connection_gate_;
  Checkpointer checkpointer_;  // outlives the connections, whose commits call it
  Mutex mutex_;
  std::set<std::thread::id> users_ GUARDED_BY(mutex_);
  std::vector<std::unique_ptr<Connection>> idle_ GUARDED_BY(mutex_);
};

Database::Database(std::unique_ptr<Pool> pool) : pool_(std::move(pool)) {}

Database::~Database() = default;

Result<std::unique_ptr<Database>> Database::open(const std::string& path, std::size_t max_connections) {
  TRY(create_private_file(path));
  std::unique_ptr<Database> database(new Database(std::make_unique<Pool>(path, max_connections)));
  TRY(database->execute("SELECT count(*) FROM sqlite_schema"));
  return database;
}

Result<std::int64_t> Database::run(std::string_view sql, std::span<const Parameter> parameters,
                                   RowHandler on_row) {
  std::optional<std::int64_t> changes;
  const auto run_on = [&](Connection& connection) -> Result<> {
    changes = TRY(connection.run(sql, parameters, on_row));
    return {};
  };
  // Only a prepared statement can say whether it writes.
  TRY(pool_->use(Pool::Access::Read, [&](Connection& connection) -> Result<> {
    return TRY(connection.writes(sql)) ? Result<>() : run_on(connection);
  }));
  if (!changes) TRY(pool_->use(Pool::Access::Write, run_on));
  return *changes;
}

Result<> Database::run_transaction(Mode mode, FunctionRef<bool(Transaction&)> body) {
  const bool writes = mode != Mode::Deferred;
  return pool_->use(writes ? Pool::Access::Write : Pool::Access::Read,
                    [&](Connection& connection) -> Result<> {
                      TRY(connection.set_synced(mode != Mode::Unsynced));
                      TRY(connection.execute(writes ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED"));
                      if (body(connection)) TRY(connection.execute("COMMIT"));
                      return {};
                    });
}

}  // namespace tavix::sql
