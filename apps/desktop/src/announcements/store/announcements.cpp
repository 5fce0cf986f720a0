/*
 * Opens the announcement database in a fixed order: migrate the tables, repair what an earlier run
 * left in passing states, then build the handle. As the repair ends before a caller gets the
 * handle, it cannot touch work that was started through it.
 */
#include "announcements/store/announcements.h"

#include <tavix/base/uuid.h>

#include "embedded/announcement_migrations.h"

namespace tavix::announcements {
namespace {

// Afterwards, whatever is sending, coordinating, running or checking belongs to this run of the program.
// A mission resumes from its checkpoint unless it was inside a tool, whose effect nobody can know.
constexpr std::string_view startup_repair = R"sql(
  UPDATE announcement_recipients SET
    error = CASE delivery WHEN 'queued' THEN 'The app closed before sending.'
                          ELSE 'The app closed before delivery could be confirmed.' END,
    delivery = CASE delivery WHEN 'queued' THEN 'not_sent' ELSE 'unconfirmed' END
  WHERE delivery IN ('queued', 'sending');

  UPDATE announcement_coordination
  SET state = 'interrupted', active_agent_id = NULL, error = 'The app closed during coordination.'
  WHERE state = 'coordinating';

  UPDATE announcement_tasks SET
    state = CASE WHEN output IS NOT NULL THEN 'ready'
                 WHEN decision = 0 THEN 'failed'
                 WHEN dispatching = 1 OR checkpoint IS NULL THEN 'unconfirmed'
                 ELSE 'queued' END,
    error = CASE WHEN decision = 0 THEN 'Business proposal rejected.'
                 WHEN output IS NULL AND (dispatching = 1 OR checkpoint IS NULL)
                   THEN 'Operation interrupted. Verify its result before retrying.' END,
    checkpoint = CASE WHEN output IS NULL AND dispatching = 0 AND decision IS NOT 0 THEN checkpoint END
  WHERE state = 'running';

  UPDATE announcement_coordination SET state = 'finished' WHERE state = 'running';

  UPDATE announcement_monitor SET state = 'retry', retry_after = 0 WHERE state = 'checking';
)sql";

}  // namespace

Result<std::unique_ptr<Announcements>> Announcements::open(const std::filesystem::path& file, Clock& clock) {
  auto database = TRY(stored(sql::Database::open(file, /*max_connections=*/1)));
  TRY(stored(database->migrate(announcement_migrations())));
  // The assignments of an UPDATE all read the old row, so the CASEs on `delivery` and `state` do
  // not disturb each other. A running task with output becomes 'ready'; one without output or
  // decision goes back to 'queued' if it has a checkpoint and `dispatching` is 0. Its plan turns
  // 'finished' all the same, and the history still lists it as active because of the queued task.
  TRY(stored(database->transaction(
      [](sql::Transaction& transaction) { return transaction.execute_script(startup_repair); })));
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<Announcements>(new Announcements(std::move(database), clock));
}

Announcements::Announcements(std::unique_ptr<sql::Database> database, Clock& clock)
    : database_(std::move(database)), clock_(clock) {}

std::string Announcements::now() {
  return format_timestamp(clock_.now(), Fraction::Milliseconds);
}

// The round trip through Uuid gives an id one spelling, so that queries which compare it as text
// work for whichever form the caller used.
Result<std::string> parse_announcement_id(std::string_view text) {
  return TRY(Uuid::parse(text).or_fail("Invalid announcement ID.")).to_string();
}

}  // namespace tavix::announcements
