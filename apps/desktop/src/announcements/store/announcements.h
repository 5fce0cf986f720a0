#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <tavix/base/clock.h>
#include <tavix/sql/database.h>

#include "announcements/store/change_signal.h"
#include "announcements/store/storage_error.h"

namespace tavix::announcements {

// The handle on announcements.db. The application owns one and lends it out; it is safe on any thread.
//
// The database has one connection, so whoever holds it must not wait for a model, a decision or a second
// connection: a helper that runs inside a transaction takes that transaction.
class Announcements {
 public:
  // Creates or migrates the database and settles the work that the previous run left unfinished.
  static Result<std::unique_ptr<Announcements>> open(const std::filesystem::path& file, Clock& clock);

  // Pass what it returns through stored().
  sql::Database& database() { return *database_; }

  // A transaction whose body has failures of its own to report. Those are returned as they are, and only
  // a failure to begin or to commit becomes the storage error.
  template <typename Body>
  auto transaction(Body body) {
    return reporting(body, [&](auto run) { return database_->transaction(run); });
  }
  // The same for reads that must agree with each other.
  template <typename Body>
  auto snapshot(Body body) {
    return reporting(body, [&](auto run) { return database_->snapshot(run); });
  }

  // Raised when a business decision is requested or made, and when a plan gains tasks.
  ChangeSignal& changes() { return changes_; }
  Clock& clock() { return clock_; }
  // The present moment as this database holds it: UTC, with milliseconds.
  std::string now();

 private:
  Announcements(std::unique_ptr<sql::Database> database, Clock& clock);

  template <typename Body, typename Within>
  static auto reporting(Body& body, Within within) {
    bool body_failed = false;
    auto outcome = within([&](sql::Transaction& transaction) {
      auto result = body(transaction);
      body_failed = !result.has_value();
      return result;
    });
    return body_failed ? std::move(outcome) : stored(std::move(outcome));
  }

  std::unique_ptr<sql::Database> database_;
  ChangeSignal changes_;
  Clock& clock_;
};

// Any text form of a UUID, as the lower-case hyphenated form that is stored.
Result<std::string> parse_announcement_id(std::string_view text);

}  // namespace tavix::announcements
