#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include <tavix/base/embedded.h>
#include <tavix/sql/executor.h>

namespace tavix::sql {

// An SQLite file behind a small pool of connections: WAL with full sync, foreign keys on. Safe on any
// thread. Callers are served in the order they came and writers take turns, so no one sees "busy".
//
// A thread holds one connection at a time: inside a transaction or a row handler, a call on the
// Database itself fails, where it could otherwise deadlock.
class Database final : public Executor {
 public:
  // Creates a missing file. One that cannot be read is reported and left as it is.
  static Result<std::unique_ptr<Database>> open(const std::string& path, std::size_t max_connections = 4);
  ~Database();

  // Applies the scripts not yet applied, each in a transaction. Their names begin with a rising number
  // ("0001_bots.sql"). Fails when an applied one has changed, or when a newer program wrote the file.
  Result<> migrate(EmbeddedFiles scripts);

  Result<std::int64_t> run(std::string_view sql, std::span<const Parameter> parameters,
                           RowHandler on_row) override;

  // Runs `body(Transaction&)` in an immediate transaction, committed when the Result it returns is a
  // success and rolled back otherwise. Keep it short: other writers wait.
  template <typename Body>
  auto transaction(Body body) {
    return within(Mode::Immediate, body);
  }

  // The same for what can be made again from what is stored, such as an index: the commit is not synced to
  // the disk, so a power cut may undo it, but never a commit that came before it, and the next synced commit
  // takes it along.
  template <typename Body>
  auto unsynced_transaction(Body body) {
    return within(Mode::Unsynced, body);
  }

  // The same in a deferred transaction, for reads that must agree with each other. It cannot write.
  template <typename Body>
  auto snapshot(Body body) {
    return within(Mode::Deferred, body);
  }

 private:
  enum class Mode { Immediate, Unsynced, Deferred };
  class Pool;

  explicit Database(std::unique_ptr<Pool> pool);

  // Commits when `body` answers true.
  Result<> run_transaction(Mode mode, FunctionRef<bool(Transaction&)> body);

  template <typename Body, typename Outcome = std::invoke_result_t<Body&, Transaction&>>
  Outcome within(Mode mode, Body& body) {
    std::optional<Outcome> outcome;
    TRY(run_transaction(
        mode, [&](Transaction& transaction) { return outcome.emplace(body(transaction)).has_value(); }));
    return std::move(*outcome);
  }

  std::unique_ptr<Pool> pool_;
};

}  // namespace tavix::sql
