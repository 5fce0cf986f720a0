/*
 * Drives the monitor through whole passes against a real database, real files and a real MCP
 * server. The clock and the model's answers are scripted. A test sets the goals' sources, scans,
 * and then reads the monitor's states and the stored measurements back with SQL. Time moves only
 * when a test advances the clock, which is how the daily rhythm, the hour between attempts and the
 * wait for the update gate are checked.
 */
#include "announcements/schedulers/metric_monitor.h"

#include <latch>

#include <tavix/net/http.h>

#include "announcements/testing/coordination_fixture.h"
#include "announcements/testing/engagements.h"
#include "announcements/testing/scripted_contributors.h"
#include "chat_store/mcp_servers.h"
#include "mcp_state/mcp_state.h"

namespace tavix::announcements {
namespace {

using test::must;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using Asked = ScriptedContributors::Asked;

ContributionOutcome points_at(std::string_view quote, std::string_view number) {
  return ScriptedContributors::says(
      fmt::format(R"({{"operation":"direct","inputs":[{{"quote":"{}","number":"{}"}}]}})", quote, number));
}

// By default the model's answer matches the report that the constructor writes, so a test that
// changes nothing gets the measurement 32.
class MetricTest : public CoordinationFixture {
 protected:
  MetricTest() {
    test::write_file(folder / "workspaces" / ava.id / "leads.csv", "Leads: 32");
    contributors.answer = [](const Asked&) { return points_at("Leads: 32", "32"); };
  }

  // One goal of Ava's for each source.
  void measure_from(const std::vector<std::string>& sources) {
    std::vector<Goal> goals;
    for (const auto& source : sources) {
      // The ids are padded to two digits because the results are ordered by goal id as text:
      // unpadded, "g10" would come before "g2" and the states would no longer line up with the
      // sources.
      goals.push_back({fmt::format("g{:02}", goals.size()), "Grow", "20", "leads", ">= 20", "day 7", source,
                       "daily", ava.id});
    }
    must(announcements->database().execute("UPDATE announcement_coordination SET goals = ?",
                                           write_goal_list(goals)));
  }

  // A pass hands its observations to the workers and may return before they are done, so the
  // helper waits until they have settled.
  void scan() {
    monitor.run_once();
    settle();
  }
  std::vector<std::string> states() {
    return values("SELECT state FROM announcement_monitor ORDER BY goal_id");
  }
  // Written as "value (met) evidence", where met is 1 or 0 as SQLite stores it.
  std::vector<std::string> measurements() {
    return values(
        "SELECT value || ' (' || target_met || ') ' || evidence FROM announcement_measurements "
        "WHERE agent_id IS NOT NULL ORDER BY collection_day, goal_id");
  }

  const std::string plan_id =
      approved_plan({task("a", ava), task("b", ben), task("c", lead), task("d", ava)});
  ScriptedContributors contributors;
  net::HttpClient http;
  McpState mcp{http, workers.stopping()};
  TestEngagements engagements;
  // Declared last, and so destroyed first, because it refers to the members above.
  MetricMonitor monitor{{*announcements, *store, contributors, engagements, mcp, folder.path()}, workers};
};

// The second scan, two hours later, must neither ask nor store again, and the one after a further
// day must do both. The draft plan is there to show that goals without approval are not measured.
TEST_F(MetricTest, MeasuresAReportOnceADay) {
  draft_plan({task("unapproved", ava)});
  scan();
  clock.advance(2h);
  scan();
  EXPECT_THAT(measurements(), ElementsAre("32 (1) file:leads.csv · direct · Leads: 32"));
  ASSERT_THAT(contributors.asked(), SizeIs(1));
  const auto asked = contributors.asked().front();
  EXPECT_TRUE(asked.scheduled);
  EXPECT_EQ(asked.agent_id, ava.id);
  EXPECT_EQ(test::parse_json(asked.message)["observations"], "Leads: 32");

  clock.advance(24h);
  scan();
  EXPECT_THAT(measurements(), SizeIs(2));
}

// The first pass finds the gate closed and goes to sleep. Opening the gate does not wake it:
// nothing has happened after 59 seconds, and the measurement comes with the pass at 60.
TEST_F(MetricTest, MeasuresNothingUntilAPassFindsTheGateOpen) {
  update_is_pending = true;
  monitor.run_kpi_monitor(*this);
  clock.wait_for_sleepers();
  update_is_pending = false;
  clock.advance(59s);
  // Waits until the loop sleeps again, so that the check below cannot run ahead of a pass that is
  // still under way.
  clock.wait_for_sleepers();
  EXPECT_THAT(states(), IsEmpty());

  clock.advance(1s);
  EXPECT_TRUE(test::eventually([&] { return !measurements().empty(); }));
}

TEST_F(MetricTest, CountsItsOwnTeamsTasksWithoutAModel) {
  measure_from({"office:completed", "office:blocked"});
  // Tasks a, b and c are ready and d is blocked. One recipient then moves to another team, so 2 of
  // the 3 ready tasks are left to count, and 1 blocked one. Both miss the target of 20.
  arrange(
      "UPDATE announcement_tasks SET state = iif(id = 'd', 'blocked', 'ready');"
      "UPDATE announcement_recipients SET team_id = 'sales' WHERE position = 0");
  scan();
  const auto board = "Team Kanban · " + format_date(today());
  EXPECT_THAT(measurements(),
              ElementsAre("2 (0) " + board + " · ready = 2", "1 (0) " + board + " · blocked = 1"));
  EXPECT_THAT(contributors.asked(), IsEmpty());
}

TEST_F(MetricTest, ReadsAnMcpServerAsSoonAsItConnects) {
  measure_from({"The sum report"});
  // Answers both requests of one observation. The first brings a catalog, from which it picks the
  // sum tool with 40 and 2. The second has no such entry, so the loops run out and the answer
  // quotes the tool's result, 42.
  contributors.answer = [](const Asked& asked) {
    const auto request = test::parse_json(asked.message);
    for (const auto& entry : request["catalog"].elements()) {
      EXPECT_NE(entry["tool"], "toggle-simulated-logging") << "a tool that changes something was offered";
    }
    for (const auto& entry : request["catalog"].elements()) {
      if (entry["tool"] != "get-sum") continue;
      return ScriptedContributors::says(
          fmt::format(R"({{"index":{},"arguments":{{"a":40,"b":2}}}})", entry["index"].dump()));
    }
    return points_at("is 42", "42");
  };
  // With no server connected there is nothing to choose from, so the goal fails on its source
  // before a model is asked.
  scan();
  EXPECT_THAT(states(), ElementsAre("source"));
  EXPECT_THAT(contributors.asked(), IsEmpty());

  const auto script = test::source_path("node_modules/@modelcontextprotocol/server-everything/dist/index.js");
  must(mcp.connect({.id = "numbers", .command = test::node_path(), .args = {script}}, ConnectMode::Explicit));
  // The clock has not moved since the failed attempt, so it is the new connection that lifts the
  // usual wait of an hour.
  scan();
  EXPECT_THAT(measurements(), ElementsAre("42 (1) numbers · get-sum · direct · is 42"));

  clock.advance(24h);
  contributors.answer = [](const Asked&) {
    return ScriptedContributors::says(R"({"index":999,"arguments":{}})");
  };
  scan();
  // An index outside the catalog fails the attempt after a single request, and the repeated scan
  // has to wait. That makes 2 requests from the first day and 1 from the second.
  scan();
  EXPECT_THAT(states(), ElementsAre("source"));
  EXPECT_THAT(contributors.asked(), SizeIs(3));
}

// A failed attempt is not repeated within the hour: at 59 minutes there is still one request, and
// at 60 the next one is made. A request that was not sent then replaces "unverified" with
// "connection".
TEST_F(MetricTest, RefusesAFigureThatIsNotInTheSourceAndTriesAgainAfterAnHour) {
  contributors.answer = [](const Asked&) { return points_at("Leads: 99", "99"); };
  scan();
  clock.advance(59min);
  scan();
  EXPECT_THAT(states(), ElementsAre("unverified"));
  EXPECT_THAT(measurements(), IsEmpty());
  EXPECT_THAT(contributors.asked(), SizeIs(1));

  clock.advance(1min);
  contributors.answer = [](const Asked&) {
    return ContributionOutcome{ContributionOutcome::Kind::NotSent, "No"};
  };
  scan();
  EXPECT_THAT(states(), ElementsAre("connection"));
}

TEST_F(MetricTest, SaysWhatStoodInTheWayWithoutAskingAModel) {
  // The file exists outside the workspace, so the two sources that point to it are refused for
  // their path and not because nothing is there.
  test::write_file(folder / "secret.csv", "Leads: 32");
  // This file can be found, but it is too long to be taken, which is reported as unverified and
  // not as a source that could not be read.
  test::write_file(folder / "workspaces" / ava.id / "long.csv", std::string(64001, 'x'));
  measure_from({"file:missing.csv", "file:../../secret.csv", folder / "secret.csv", "https://example.com/",
                "file:long.csv"});
  scan();
  EXPECT_THAT(states(), ElementsAre("source", "source", "source", "source", "unverified"));

  measure_from({"file:leads.csv"});
  // The changes add up, so the states also show the order of the checks: a missing bot is reported
  // before an unusable model, and that before a source that cannot be read.
  const std::pair<std::string_view, std::string_view> changes[] = {
      {R"(UPDATE bots SET sandbox = '{"provider":"vm"}')", "source"},
      {"UPDATE bots SET model = 'chatgpt:gone:model'", "connection"},
      {"DELETE FROM bots", "owner"}};
  for (const auto& [change, state] : changes) {
    execute(change);
    // Lets the wait after the previous failure run out. Otherwise the scan would skip the goal and
    // the old state would remain.
    clock.advance(1h);
    scan();
    EXPECT_EQ(states().front(), state);
  }
  EXPECT_THAT(contributors.asked(), IsEmpty());
}

TEST_F(MetricTest, DropsAnOutcomeWhoseClaimWasTakenOver) {
  contributors.answer = [&](const Asked&) {
    // Moves the claim's day on while the model is being asked, as a later claim would. The outcome
    // then no longer belongs to the stored claim, so neither a value nor a state is written and
    // "checking" remains.
    arrange("UPDATE announcement_monitor SET day = date(day, '1 day')");
    return points_at("Leads: 32", "32");
  };
  scan();
  EXPECT_THAT(states(), ElementsAre("checking"));
  EXPECT_THAT(measurements(), IsEmpty());
}

// The latch holds each model request open, so the number of requests shows how many observations
// run at once. The second pass must not raise it while the first is busy.
TEST_F(MetricTest, ObservesAFewGoalsAtATimeAndStoresNothingAfterAQuit) {
  constexpr auto limit = MetricMonitor::max_observations_at_once;
  measure_from(std::vector<std::string>(limit + 3, "file:leads.csv"));
  std::latch quitting(1);
  contributors.answer = [&](const Asked&) {
    quitting.wait();
    return points_at("Leads: 32", "32");
  };
  monitor.run_once();
  EXPECT_TRUE(test::eventually([&] { return contributors.asked().size() >= limit; }));
  monitor.run_once();
  // The stop comes before the latch opens, so the answers arrive after the quit. They are dropped,
  // the three waiting goals are not asked about, and all the goals keep the state of their claim.
  workers.request_stop();
  quitting.count_down();
  settle();
  EXPECT_THAT(contributors.asked(), SizeIs(limit));
  EXPECT_EQ(states(), std::vector<std::string>(limit + 3, "checking"));
}

}  // namespace
}  // namespace tavix::announcements
