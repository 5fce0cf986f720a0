/*
 * Measures how long the program and its schedulers take over a history of a thousand finished
 * plans. open_long_history fills a database with two scripts, the second of which leaves nothing
 * due today. One test times the program's answers through a driver; the other runs the schedulers'
 * passes in this process. Both report medians, so that a single slow run does not count.
 */
#include "announcements/store/announcements.h"

#include <tavix/base/clock.h>
#include <tavix/net/http.h>
#include <tavix/testing/testing.h>

#include "announcements/coordination/plan_execution.h"
#include "announcements/coordination/roadmap.h"
#include "announcements/coordination/roundtable.h"
#include "announcements/schedulers/crew_outbox.h"
#include "announcements/schedulers/metric_monitor.h"
#include "announcements/schedulers/review_scan.h"
#include "announcements/testing/coordination_fixture.h"
#include "announcements/testing/engagements.h"
#include "announcements/testing/scripted_contributors.h"
#include "figures.h"
#include "mcp_state/mcp_state.h"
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

// Each plan has three goals. They were measured, and the plan reviewed, on each of the last thirty days.
constexpr std::string_view nothing_due = R"sql(
  CREATE TEMP TABLE days AS SELECT date('now', 'localtime', -i || ' days') AS day FROM n WHERE i < 30;
  UPDATE announcement_coordination SET goals = (
    SELECT json_group_array(json_object(
      'id', 'goal' || i, 'objective', substr(text, 1, 100), 'keyResult', 'r', 'kpi', 'k', 'target', '>= 1',
      'deadline', 'd', 'source', 'office:completed', 'cadence', 'daily', 'ownerId', 'bot0'))
    FROM n WHERE i < 3);
  INSERT INTO announcement_measurements (announcement_id, goal_id, value, evidence, recorded_at, collection_day)
    SELECT id, 'goal' || i, '8', 'Board', day, day FROM days, announcements, n WHERE i < 3;
  INSERT INTO announcement_monitor
    SELECT id, 'goal' || i, date('now', 'localtime'), 'measured', created_at, 0 FROM announcements, n WHERE i < 3;
  INSERT INTO team_reviews (plan_id, team_id, day, agent, reason)
    SELECT id, 'marketing', day, 'Bot', 'On track' FROM days, announcements;
  DELETE FROM crew_outbox;
)sql";

// The order of the scripts matters: nothing_due reads the temporary table n that history makes.
// SQLite shows such a table only to the connection that made it, so both run on the one store.
// Together they write 6,000 recipients, 18,000 notes, 8,000 tasks, 90,000 measurements (1,000
// plans, 3 goals, 30 days) and 30,000 reviews.
std::unique_ptr<announcements::Announcements> open_long_history(const os::Path& folder, Clock& clock) {
  auto store = test::must(announcements::Announcements::open(folder / "announcements.db", clock));
  for (const auto script : {history, nothing_due}) {
    test::must(store->database().transaction(
        [&](sql::Transaction& transaction) { return transaction.execute_script(script); }));
  }
  return store;
}

TEST(Announcements, ViewsOfALongHistory) {
  test::Driver driver;
  // The recipients and reviews in the history name this team.
  driver.ok("team_install", {{"id", "marketing"}});
  // The program must be down while its database is filled from here.
  driver.quit();
  SystemClock clock;
  // The returned store is dropped at once, which closes it before the program starts again.
  open_long_history(driver.data_folder(), clock);
  driver.restart();

  const double one = median_milliseconds(21, [&] {
    // The plan from the middle of the history, number 500 of 0 to 999.
    return driver.time_to_answer("announcement_get", {{"id", "00000000-0000-4000-8000-000000000500"}});
  });
  report({"announcement_get among 1,000 announcements", one, "ms", 10});
  const double board = median_milliseconds(
      9, [&] { return driver.time_to_answer("announcement_workspace", {{"view", "kanban"}}); });
  report({"kanban workspace of 1,000 finished plans", board, "ms", 250});
}

class Schedulers : public announcements::CoordinationFixture {};

TEST_F(Schedulers, PassesWithNothingDue) {
  using namespace announcements;
  // Let go before announcements.db is opened in the fixture's folder; the long history takes its
  // place.
  announcements.reset();
  // The script dates its rows by SQLite's own present day. A clock set to another day would find
  // measurements and reviews due.
  SystemClock real_clock;
  const auto plans = open_long_history(folder.path(), real_clock);
  ScriptedContributors contributors;
  const SecondBrain second_brain(folder.path(), real_clock);
  const net::HttpClient http;
  McpState mcp(http, workers.stopping());
  // Made in the order in which they need one another: the deliveries take the roundtable, the
  // review scan takes the deliveries, and the roadmap takes the execution.
  Roundtable roundtable(*plans, *store, contributors, workers.stopping());
  TestEngagements engagements;
  Deliveries deliveries(*plans, *store, second_brain, contributors, roundtable, engagements, workers);
  PlanExecution execution({*plans, *store, *this, *this}, workers);

  MetricMonitor monitor({*plans, *store, contributors, engagements, mcp, folder.path()}, workers);
  const ReviewScan reviews(
      {*plans, *store, contributors, deliveries, engagements, *this, second_brain, workers, folder.path()});
  Roadmap roadmap(*plans, *store, execution, notifications);
  // Runs a pass nine times over the same plans, so a pass that changed them would make the later
  // runs measure something else.
  const auto measure = [](const std::string& name, FunctionRef<void()> pass) {
    report({name + " over 1,000 finished plans", median_milliseconds_of(9, pass), "ms", 100});
  };
  // The goals are daily, but each of the 3,000 is already marked as measured today.
  measure("metric scan", [&] { monitor.run_once(); });
  // Each plan has a review for today, the first of its thirty days.
  measure("review scan", [&] { reviews.run_once(); });
  measure("roadmap pass", [&] { roadmap.run_once(); });
  // The script emptied the outbox, so this is the cost of finding nothing to send.
  measure("crew outbox pass", [&] { test::must(drain_crew_outbox(*plans, second_brain)); });
  // Had anything been due, a contributor could have been asked, and the times would include that
  // work.
  EXPECT_TRUE(contributors.asked().empty());
}

}  // namespace
}  // namespace tavix::bench
