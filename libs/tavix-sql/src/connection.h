#pragma once

#include <map>
#include <memory>
#include <string>

#include <sqlite3.h>

#include <tavix/base/c_handle.h>
#include <tavix/sql/executor.h>

namespace tavix::sql {

class Checkpointer;

// One SQLite connection with its prepared statements. Used by one thread at a time.
class Connection final : public Transaction {
 public:
  // With a checkpointer, the connection leaves the log to it instead of copying it into the file itself.
  static Result<std::unique_ptr<Connection>> open(const std::string& path,
                                                  Checkpointer* checkpointer = nullptr);

  Result<std::int64_t> run(std::string_view sql, std::span<const Parameter> parameters,
                           RowHandler on_row) override;
  Result<> execute_script(std::string_view sql) override;

  Result<bool> writes(std::string_view sql);
  void set_read_only(bool read_only) { read_only_ = read_only; }
  // Whether a commit waits until the disk holds it. Only outside a transaction.
  Result<> set_synced(bool synced);
  // Does nothing outside a transaction; SQLite ends one by itself after some failures. False when one stays
  // open, and the connection must not be used again.
  bool roll_back();
  // Copies what it can of the log into the file, without waiting for readers or writers.
  Result<> checkpoint();

 private:
  using Statement = CHandle<sqlite3_stmt, sqlite3_finalize>;

  // A statement is out of the cache while it runs, so a row handler may run the same SQL again.
  Result<Statement> take_statement(std::string_view sql);
  void put_back(std::string_view sql, Statement statement);
  std::unexpected<Error> fail_with_last_error() const;

  CHandle<sqlite3, sqlite3_close_v2> handle_;
  std::map<std::string, Statement, std::less<>> statements_;
  bool read_only_ = false;
  bool synced_ = true;
};

}  // namespace tavix::sql
