#include "announcements/store/announcements.h"

#include <tavix/base/clock.h>
#include <tavix/testing/testing.h>

#include "figures.h"
#include "support/driver.h"

namespace tavix::bench {
namespace {

// A thousand finished plans, each with six recipients, their eighteen notes, and eight finished tasks.
constexpr std::string_view history = R"sql(
  CREATE TEMP TABLE n AS WITH RECURSIVE up(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM up WHERE i < 999)
    SELECT i, printf('%.1000c', 'x') AS text FROM up;
  INSERT INTO announcements
    SELECT printf('00000000-0000-4000-8000-%012d', i), text, printf('2026-01-15T12:00:00.%03dZ', i) FROM n;
  INSERT INTO announcement_coordination (announcement_id, state, phase, report, approved_on)
    SELECT id, 'finished', 'decision', printf('%.8000c', 'r'), '2026-01-15' FROM announcements;
  INSERT INTO announcement_recipients
    SELECT id, i, 'bot' || i, 'Bot', 'delivered', text, NULL, 'marketing', 'Marketing'
    FROM announcements, n WHERE i < 6;
  INSERT INTO announcement_round_messages
    SELECT id, CASE i / 6 WHEN 0 THEN 'brainstorm' WHEN 1 THEN 'discussion' ELSE 'validation' END,
           'bot' || (i % 6), i, text, NULL
    FROM announcements, n WHERE i < 18;
  INSERT INTO announcement_tasks (announcement_id, position, id, title, instructions, owner_id, depends_on, state, output)
    SELECT id, i, 'task' || i, 'Title', substr(text, 1, 300), 'bot' || (i % 6), '[]', 'ready', text
    FROM announcements, n WHERE i < 8;
)sql";

TEST(Announcements, ViewsOfALongHistory) {
  test::Driver driver;
  driver.ok("team_install", {{"id", "marketing"}});
  driver.quit();
  {
    SystemClock clock;
    const auto store =
        test::must(announcements::Announcements::open(driver.data_folder() / "announcements.db", clock));
    test::must(store->database().transaction(
        [](sql::Transaction& transaction) { return transaction.execute_script(history); }));
  }
  driver.restart();

  const double one = median_milliseconds_of(
      21, [&] { driver.ok("announcement_get", {{"id", "00000000-0000-4000-8000-000000000500"}}); });
  report({"announcement_get among 1,000 announcements", one, "ms", 10});
  const double board =
      median_milliseconds_of(9, [&] { driver.ok("announcement_workspace", {{"view", "kanban"}}); });
  report({"kanban workspace of 1,000 finished plans", board, "ms", 250});
}

}  // namespace
}  // namespace tavix::bench
