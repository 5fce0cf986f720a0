/*
 * Runs the program through its commands and checks what it makes of stored state. StoredPlan stops
 * the driver, writes the interrupted plan straight into the announcements database and starts the
 * driver again, so a test body begins with a program that has found the plan by itself. The tests
 * then read the result back through other commands. InstalledTeam needs no stored plan and uses a
 * driver of its own.
 */
#include <tavix/base/uuid.h>
#include <tavix/testing/testing.h>

#include "announcements/store/announcements.h"
#include "support/driver.h"

namespace tavix {
namespace {

using test::error_of;
using test::must;

// A plan whose one task was waiting for a business decision when the program ended.
constexpr std::string_view interrupted_plan = R"sql(
  INSERT INTO announcements VALUES ('00000000-0000-4000-8000-000000000001', 'Launch', '2026-01-15T12:00:00.000Z');
  INSERT INTO announcement_recipients
    SELECT id, 0, 'ava', 'Ava', 'delivered', 'Note', NULL, 'marketing', 'Marketing' FROM announcements;
  INSERT INTO announcement_coordination (announcement_id, state, report, approved_on, goals)
    SELECT id, 'running', 'Report', '2026-01-15', json_array(json_object(
      'id', 'g', 'objective', 'o', 'keyResult', 'r', 'kpi', 'k', 'target', 't', 'deadline', 'd', 'source', 's',
      'cadence', 'c', 'ownerId', 'ava')) FROM announcements;
  INSERT INTO announcement_tasks
    (announcement_id, position, id, title, instructions, owner_id, depends_on, state, checkpoint, decision_id, proposal)
    SELECT id, 0, 'a', 'Title', 'Do it', 'ava', '[]', 'running', '[[],[]]', 'p', json_object(
      'id', 'p', 'director', 'ava', 'category', 'budget', 'question', 'Spend?', 'recommendation', 'r', 'impact', 'i')
    FROM announcements;
)sql";

// The plan above, as the program finds it when it starts again, and the user at it.
class StoredPlan : public testing::Test {
 protected:
  // The program is stopped before its database is opened here and started only after the rows are
  // written, so the two do not work on the file at once.
  StoredPlan() {
    driver.quit();
    {
      // The block ends the life of the store before the restart below. The clock is declared
      // first, so it outlives the store that was given it.
      SystemClock clock;
      const auto store =
          must(announcements::Announcements::open(driver.data_folder() / "announcements.db", clock));
      // One transaction holds the whole script. Its later statements select the id from
      // announcements, so the announcement has to be inserted first.
      must(store->database().transaction(
          [](sql::Transaction& transaction) { return transaction.execute_script(interrupted_plan); }));
    }
    driver.restart();
  }

  // Asks the program anew on each call, so a test sees the effect of its latest command. The plan
  // has one task, hence index 0.
  json::Value task() { return driver.ok("announcement_get", {{"id", id}})["coordination"]["tasks"].at(0); }

  // Must equal the id in interrupted_plan, as the commands find the announcement by it.
  const std::string id = "00000000-0000-4000-8000-000000000001";
  test::Driver driver;
};

TEST_F(StoredPlan, IsActiveWithItsDecisionStillOpen) {
  EXPECT_EQ(driver.ok("announcement_history").at(0)["active"], true);
  EXPECT_EQ(task()["businessDecision"]["question"], "Spend?");
}

// The post names only task "a". That its recipient is "ava" follows from the owner_id of that
// task.
TEST_F(StoredPlan, TakesAPostAboutATaskToItsOwner) {
  const json::Object post{{"kind", "change"}, {"body", "Keep it small"}, {"taskId", "a"}};
  const auto sequence =
      driver.ok("announcement_channel_send", {{"id", id}, {"requestId", new_id()}, {"post", post}});
  const auto channel = driver.ok("announcement_channel_list", {{"id", id}});
  // Other entries may be in the channel, so one entry has to match both the returned sequence and
  // the owner.
  EXPECT_THAT(channel.elements(), testing::Contains(testing::Truly([&](const json::Value& entry) {
                return entry["sequence"] == sequence && entry["recipientId"] == "ava";
              })));
}

TEST_F(StoredPlan, TakesAMeasurementOfItsGoal) {
  driver.ok("announcement_measure", {{"id", id}, {"goal", "g"}, {"value", "3"}, {"evidence", "CRM"}});
  const auto meeting = driver.ok("announcement_workspace", {{"view", "metrics"}})["meetings"].at(0);
  ASSERT_EQ(meeting["id"], id);
  const auto& measurements = meeting["measurements"];
  // Stops the test here if the list is empty, before at(0) reads from it.
  ASSERT_EQ(measurements.elements().size(), 1);
  EXPECT_EQ(measurements.at(0)["goalId"], "g");
  EXPECT_EQ(measurements.at(0)["value"], "3");
  EXPECT_EQ(measurements.at(0)["evidence"], "CRM");
  EXPECT_TRUE(measurements.at(0)["agentId"].is_null());
}

// The decision is found by its own id, "p", without the announcement's. The first answer settles
// it even though it is a rejection, so the same call is refused the second time.
TEST_F(StoredPlan, TakesTheDecisionOnce) {
  const json::Object rejection{{"id", "p"}, {"approved", false}};
  driver.ok("announcement_decide", rejection);
  EXPECT_EQ(task()["awaitingApproval"], false);
  EXPECT_EQ(error_of(driver.call("announcement_decide", rejection)), "This decision is no longer pending.");
}

// The wiki is asked for before the install too: the refusal shows that the later success comes
// from the install.
TEST(InstalledTeam, IsInTheRosterAndHasAWiki) {
  test::Driver driver;
  EXPECT_EQ(error_of(driver.call("open_team_brain", {{"team", "marketing"}})), "Team unavailable");

  driver.ok("team_install", {{"id", "marketing"}});
  const auto roster = driver.ok("announcement_roster");
  EXPECT_EQ(roster["teams"].at(0)["members"].at(0), roster["agents"].at(0)["id"]);

  driver.ok("open_team_brain", {{"team", "marketing"}});
  const auto vault = driver.data_folder() / "Second Brain/marketing";
  EXPECT_THAT(driver.next_event("driver://open").dump(), testing::HasSubstr(vault.string()));
  EXPECT_TRUE(is_directory(vault / "wiki/team"));
}

}  // namespace
}  // namespace tavix
