#include <thread>

#include <tavix/testing/testing.h>

#include "announcements/store/announcements.h"
#include "support/chat_driver.h"

namespace tavix {
namespace {

using test::must;

// Its first task is done, which has queued a crew event. The day of the second has come, and that of the
// third is far off.
constexpr std::string_view plan_under_way = R"sql(
  INSERT INTO announcements VALUES ('00000000-0000-4000-8000-000000000001', 'Launch', '2026-01-15T12:00:00.000Z');
  INSERT INTO announcement_recipients
    SELECT id, 0, '{0}', 'Lead', 'delivered', 'Note', NULL, 'marketing', 'Marketing' FROM announcements;
  INSERT INTO announcement_coordination (announcement_id, state, report, approved_on, goals, backlog)
    SELECT id, 'finished', 'Report', '2000-01-01',
      json_array(json_object('id', 'g', 'objective', 'o', 'keyResult', 'r', 'kpi', 'k', 'target', '>= 20',
                             'deadline', 'd', 'source', 'file:reports/leads.csv', 'cadence', 'c', 'ownerId', '{0}')),
      json_array(json_object('id', 'b', 'ownerId', '{0}', 'dependsOn', json_array(), 'day', 2, 'goalId', 'g'),
                 json_object('id', 'c', 'ownerId', '{0}', 'dependsOn', json_array(), 'day', 99999, 'goalId', 'g'))
    FROM announcements;
  INSERT INTO announcement_tasks (announcement_id, position, id, title, instructions, owner_id, depends_on)
    SELECT id, 0, 'a', 'Write the brief', 'Do it', '{0}', '[]' FROM announcements;
  UPDATE announcement_tasks SET state = 'ready';
)sql";

// The plan above, found by the program as it starts with its loops, and the lead's report of the leads. Each
// test follows one loop, which nothing asks to run.
class Schedulers : public testing::Test {
 protected:
  // With holds, the review's and the metric's requests stand there until the test lets them go.
  explicit Schedulers(const std::shared_ptr<test::Hold>& review_hold = nullptr,
                      const std::shared_ptr<test::Hold>& metric_hold = nullptr) {
    driver.ok("team_install", {{"id", "marketing"}});
    const auto lead_id = driver.ok("announcement_roster")["agents"].at(0)["id"].string_or();
    driver.quit();
    {
      SystemClock clock;
      const auto store =
          must(announcements::Announcements::open(driver.data_folder() / "announcements.db", clock));
      must(store->database().transaction([&](sql::Transaction& transaction) {
        return transaction.execute_script(fmt::format(plan_under_way, lead_id));
      }));
    }
    test::write_file(driver.data_folder() / "workspaces" / lead_id / "reports/leads.csv", "Leads: 32");
    chat.model.answer_by([review_hold, metric_hold](const json::Value& request) {
      if (is_review(request)) {
        return test::ScriptedReply{.chunks = {R"({"meet": false, "reason": "On track"})"},
                                   .hold = review_hold};
      }
      return test::ScriptedReply{
          .chunks = {R"({"operation": "direct", "inputs": [{"quote": "Leads: 32", "number": "32"}]})"},
          .hold = is_metric(request) ? metric_hold : nullptr};
    });
    driver.restart();
  }

  static bool is_review(const json::Value& request) { return request.dump().contains("Team review rubric"); }
  static bool is_metric(const json::Value& request) {
    return request.dump().contains("KPI observation rubric");
  }
  std::size_t review_requests() { return std::ranges::count_if(chat.model.requests(), is_review); }
  std::size_t metric_requests() { return std::ranges::count_if(chat.model.requests(), is_metric); }

  json::Value view(const char* name) { return driver.ok("announcement_workspace", {{"view", name}}); }
  json::Value tasks() { return view("kanban")["meetings"].at(0)["coordination"]["tasks"]; }

  test::ChatDriver chat;
  test::Driver& driver = chat.driver;
};

TEST_F(Schedulers, TheReviewScanHoldsTheDailyReview) {
  EXPECT_TRUE(test::eventually([&] { return view("roundtables")["reviews"].at(0)["reason"] == "On track"; }));
}

TEST_F(Schedulers, TheMetricMonitorMeasuresTheGoalFromItsReport) {
  EXPECT_TRUE(test::eventually(
      [&] { return view("metrics")["meetings"].at(0)["measurements"].at(0)["targetMet"] == true; }));
}

TEST_F(Schedulers, TheRoadmapRunsTheTaskOfTheDayAndNoLaterOne) {
  EXPECT_TRUE(test::eventually([&] { return tasks().at(1)["state"] == "ready"; }));
  EXPECT_EQ(tasks().at(2)["state"], "backlog");
}

TEST_F(Schedulers, TheCrewOutboxMovesTheDoneTaskToTheTeamsWiki) {
  EXPECT_TRUE(test::eventually([&] {
    std::error_code missing;
    for (const auto& day : std::filesystem::directory_iterator(
             driver.data_folder() / "Second Brain/marketing/wiki/team", missing)) {
      if (test::read_file(day).contains("Write the brief")) return true;
    }
    return false;
  }));
}

// The review and the metric monitor both ask the team's lead, whom the removal of the team takes away.
class LeadRemoval : public Schedulers {
 protected:
  LeadRemoval() : LeadRemoval(std::make_shared<test::Hold>(), std::make_shared<test::Hold>()) {}
  LeadRemoval(const std::shared_ptr<test::Hold>& review, const std::shared_ptr<test::Hold>& metric)
      : Schedulers(review, metric), review_hold(review), metric_hold(metric) {}

  // Removes the team while both requests stand; neither is asked again, and once the removal has answered,
  // nothing more is asked of anyone or stored of either. The lead's mission for the task that the roadmap
  // readied may still send its first request while the removal ends it.
  void remove_the_team() {
    review_hold->wait_until_reached();
    metric_hold->wait_until_reached();
    const auto reviews_asked = review_requests();
    const auto metrics_asked = metric_requests();
    driver.ok("team_remove", {{"id", "marketing"}});
    const auto asked = chat.model.requests().size();
    review_hold->release();
    metric_hold->release();
    // Time for what would have followed the answers.
    std::this_thread::sleep_for(1s);

    driver.restart();
    EXPECT_EQ(review_requests(), reviews_asked);
    EXPECT_EQ(metric_requests(), metrics_asked);
    EXPECT_EQ(chat.model.requests().size(), asked);
  }

  const std::shared_ptr<test::Hold> review_hold;
  const std::shared_ptr<test::Hold> metric_hold;
};

TEST_F(LeadRemoval, RemovingTheTeamEndsItsReviewAndItsMeasurement) {
  remove_the_team();
  EXPECT_EQ(view("roundtables")["reviews"], json::Array());
  EXPECT_EQ(view("metrics")["meetings"].at(0)["measurements"], json::Array());
}

}  // namespace
}  // namespace tavix
