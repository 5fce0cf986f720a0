/*
 * Takes stored plans from meeting to draft, approval, backlog promotion, measurement and restart,
 * against a real database file. Tests build their state with the fixture's announce(),
 * draft_plan() and approved_plan(), bend it with raw SQL through arrange(), and check it through
 * the loaded view or values(). Days are given as offsets from today().
 */
#include "announcements/store/announcement_view.h"
#include "announcements/store/backlog.h"
#include "announcements/store/measurements.h"
#include "announcements/store/team_rows.h"
#include "announcements/testing/announcements_fixture.h"

namespace tavix::announcements {
namespace {

using test::error_of;
using test::must;
using testing::ElementsAre;
using testing::IsEmpty;

// Unlike failures share this message: promoting a draft, a goals column that is not JSON, and a
// file that is not a database.
const std::string storage_failure = "Could not access announcement history.";

class PlanStoreTest : public AnnouncementsFixture {
 protected:
  // Only for ids that exist: must() unwraps the Result and value() the optional inside it.
  CoordinationView view(std::string_view id, Detail detail = Detail::Full) {
    return must(load_coordination(*announcements, id, detail)).value();
  }
  // Gives "id state" for each task in the order of the view, so one ElementsAre checks ids, states
  // and order together.
  std::vector<std::string> task_states(std::string_view id) {
    std::vector<std::string> states;
    for (const auto& each : view(id).tasks)
      states.push_back(fmt::format("{} {}", each.id, name_of(each.state)));
    return states;
  }
  // Promotes as if today were days_later away, without moving the clock. The result holds the ids
  // of the owners whose tasks were promoted.
  Result<IdSet> promote(std::string_view id, int days_later) {
    return announcements->transaction([&](sql::Transaction& transaction) {
      return promote_due_backlog(transaction, id, today() + std::chrono::days(days_later));
    });
  }
};

// The first ending wins. Later calls succeed, since must() accepts them, but change nothing.
TEST_F(PlanStoreTest, AMeetingEndsOnce) {
  const auto empty = announce().id;
  must(finish_coordination(*announcements, empty, {.report = "Nothing to do"}));
  must(fail_coordination(*announcements, empty, "Too late"));
  EXPECT_EQ(view(empty).state, CoordinationState::Finished);

  const auto failed = announce().id;
  must(fail_coordination(*announcements, failed, "No plan"));
  must(set_coordination_phase(*announcements, failed, Phase::Decision, ava.id));
  must(finish_coordination(*announcements, failed, {.report = "Too late"}));
  // Comparing the whole view catches any trace of the late calls: the phase is still discovery, no
  // agent is active although Ava was set, and the report is null.
  EXPECT_EQ(
      json::write(view(failed)),
      R"({"review":null,"state":"failed","error":"No plan","phase":"discovery","activeAgentId":null,)"
      R"("report":null,"goals":[],"approvedOn":null,"scheduledAccessNeeded":false,"rounds":[],"tasks":[]})");
  EXPECT_FALSE(must(load_coordination(*announcements, new_id())));
}

TEST_F(PlanStoreTest, TasksLeaveTheBacklogOnTheirDay) {
  // Day 1 is the day of approval, so day n falls due n - 1 days later: a at once, b and c after
  // one day, d after three.
  const auto id =
      draft_plan({task("a", ava), task("b", ben, 2, {"a"}), task("c", ben, 2), task("d", ava, 4)});
  // Promoting a draft is an error, not an empty result.
  EXPECT_EQ(error_of(promote(id, 0)), storage_failure);

  EXPECT_TRUE(must(approve_plan_on(*announcements, id, today())));
  // A second approval returns false and keeps the first date. If it moved the date by five days,
  // every due day below would move too.
  EXPECT_FALSE(must(approve_plan_on(*announcements, id, today() + std::chrono::days(5))));
  EXPECT_EQ(view(id).approved_on, format_date(today()));
  EXPECT_THAT(task_states(id), ElementsAre("a queued", "b backlog", "c backlog", "d backlog"));

  // A day before the approval promotes nothing and is no error. Two days after it, b and c are
  // both due, and the set names Ben once. b is queued although a, on which it depends, has not
  // finished.
  EXPECT_THAT(must(promote(id, -3)), IsEmpty());
  EXPECT_THAT(must(promote(id, 2)), ElementsAre(ben.id));
  EXPECT_THAT(task_states(id), ElementsAre("a queued", "b queued", "c queued", "d backlog"));
  // The conversion to PlanTask drops the state, which leaves the task as it was drafted, with its
  // day and dependencies.
  EXPECT_EQ(PlanTask(view(id).tasks.at(1)), task("b", ben, 2, {"a"}));
  must(promote(id, 3));
  // Once d has left too, the column holds an empty JSON array, not NULL.
  EXPECT_THAT(values("SELECT backlog FROM announcement_coordination"), ElementsAre("[]"));
}

TEST_F(PlanStoreTest, AnApprovalThatCannotPromoteLeavesTheDraft) {
  // A draft may hold two tasks with the id "a"; it is the approval that fails. Its changes must
  // roll back together, or the plan would count as approved with tasks that never left the
  // backlog.
  const auto id = draft_plan({task("a", ava), task("a", ben)});
  EXPECT_EQ(error_of(approve_plan_on(*announcements, id, today())), storage_failure);
  EXPECT_EQ(view(id).state, CoordinationState::Draft);
  EXPECT_THAT(task_states(id), ElementsAre("a backlog", "a backlog"));
}

// An approved plan with a round's message, a team review's brief, and on each task its output and a business
// decision that awaits approval. Each detail of its view loads only the texts that it shows.
class StoredPlanView : public PlanStoreTest {
 protected:
  StoredPlanView() {
    // id and proposal are initialized before this body runs, although they are declared below it.
    // The UPDATE has no WHERE, so both tasks get the same proposal, and decision stays NULL, which
    // means unanswered. The JSON lands inside a quoted SQL literal, so the proposal's texts must
    // not contain a single quote.
    arrange(fmt::format(
        "INSERT INTO announcement_round_messages VALUES ('{0}', 'brainstorm', 'bot', 0, 'Idea', NULL);"
        "INSERT INTO team_reviews VALUES ('{0}', 'marketing', '2026-01-15', 'Ava', 'Why', '{0}', 'Brief', "
        "NULL);"
        "UPDATE announcement_tasks SET output = 'Out', decision_id = 'p', proposal = '{1}'",
        id, json::write(proposal)));
  }

  // The full view less its rounds, report and review: what the tasks' detail shows.
  json::Value tasks_of_the_full_view() {
    auto tasks = json::to_value(view(id));
    tasks.set("rounds", json::Array{});
    tasks.set("report", nullptr);
    tasks.set("review", nullptr);
    return tasks;
  }

  const std::string id = approved_plan({task("a", ava), task("b", ava, 2)});
  const mission::Proposal proposal{"p", lead.id, mission::BusinessCategory::Pricing, "Q", "R", "I"};
};

TEST_F(StoredPlanView, InFullCarriesTheRoundsTheReviewAndTheDecisions) {
  const auto full = view(id);
  EXPECT_EQ(full.rounds.at(0).content, "Idea");
  EXPECT_EQ(full.review->brief, "Brief");
  EXPECT_EQ(json::write(full.tasks.at(0).business_decision), json::write(proposal));
}

TEST_F(StoredPlanView, OfTheTasksLeavesOutTheRoundsTheReportAndTheReview) {
  EXPECT_EQ(json::to_value(view(id, Detail::Tasks)), tasks_of_the_full_view());
}

TEST_F(StoredPlanView, InOutlineLeavesOutEachTasksTextsToo) {
  auto expected = tasks_of_the_full_view();
  for (auto& each : *expected.find("tasks")->as_array()) {
    // The instructions stay a string and become empty, while the two optional texts become null.
    each.set("instructions", "");
    each.set("output", nullptr);
    each.set("businessDecision", nullptr);
  }
  EXPECT_EQ(json::to_value(view(id, Detail::Outline)), expected);
}

TEST_F(StoredPlanView, ShowsADecidedProposalAsNoLongerAwaitingApproval) {
  // The decision id and the proposal stay in place, so the recorded answer alone must clear the
  // flag.
  arrange("UPDATE announcement_tasks SET decision = 1");
  EXPECT_FALSE(view(id).tasks.at(0).awaiting_approval);
}

TEST_F(StoredPlanView, IsRefusedWhenTheSavedPlanIsDamaged) {
  // '{}' is valid JSON but no list of ids, and is reported as an invalid plan. 'x' is not JSON at
  // all and gives the general message. Both faults are present at the second check, where the one
  // in goals is reported.
  arrange("UPDATE announcement_tasks SET depends_on = '{}'");
  EXPECT_EQ(error_of(load_announcement(*announcements, id)), "The saved announcement plan is invalid.");
  arrange("UPDATE announcement_coordination SET goals = 'x'");
  EXPECT_EQ(error_of(load_announcement(*announcements, id)), storage_failure);
}

TEST_F(PlanStoreTest, OnlyADraftWarnsOfOwnersThatCannotWorkUnattended) {
  // Goes through show_announcement() because the warning depends on which bots exist, and only
  // that call is given the chat store.
  const auto needs_access = [&](const std::string& id) {
    return must(show_announcement(*announcements, *store, id)).coordination->scheduled_access_needed;
  };
  const auto today_only = draft_plan({task("a", ben)});
  const auto later = draft_plan({task("a", ava), task("b", ben, 2)});
  EXPECT_FALSE(needs_access(later));

  must(store->bots().delete_bot(ben.id));
  // Ben's task here is due on day 1, the day of approval itself, so his absence brings no warning.
  // In the other plan his task waits for day 2.
  EXPECT_FALSE(needs_access(today_only));
  EXPECT_TRUE(needs_access(later));
  must(approve_plan_on(*announcements, later, today()));
  EXPECT_FALSE(needs_access(later));

  must(store->bots().delete_bot(ava.id));  // who owns the goal
  // The goal's owner counts whatever the days of the tasks: this plan has only a day 1 task and
  // now warns.
  EXPECT_TRUE(needs_access(today_only));
}

TEST_F(PlanStoreTest, APersonMeasuresGoalsOfApprovedPlans) {
  const auto id = draft_plan({task("a", ava)});
  const auto measure = [&](std::string_view goal, std::string_view value, std::string_view evidence) {
    return error_of(record_manual_measurement(*announcements, id, goal, value, evidence));
  };
  // A draft and an unknown goal get the same refusal.
  EXPECT_EQ(measure("g", "3", "CRM"), "Choose a goal from an approved plan.");
  must(approve_plan_on(*announcements, id, today()));
  EXPECT_EQ(measure("other", "3", "CRM"), "Choose a goal from an approved plan.");
  // This value is 201 characters long but would trim to "3". It is refused, so the length counts
  // before trimming, while " 4 " below is accepted and stored as "4".
  EXPECT_EQ(measure("g", "3" + std::string(200, ' '), "CRM"), "Enter a measured value and its source.");
  EXPECT_EQ(measure("g", "3", " "), "Enter a measured value and its source.");

  measure("g", "3", "CRM");
  measure("g", " 4 ", " CRM ");
  // The list is newest first. Nothing advances the clock between the two calls, so that order
  // cannot rest on recordedAt alone.
  const auto measurements = must(load_measurements(announcements->database(), id));
  ASSERT_EQ(measurements.size(), 2);
  EXPECT_EQ(json::write(measurements[0]),
            R"({"goalId":"g","value":"4","evidence":"CRM","recordedAt":"2026-01-15T12:00:01.000Z",)"
            R"("agentId":null,"collectionDay":null,"targetMet":null})");
}

TEST_F(PlanStoreTest, ARestartSettlesDeliveriesAndMeetings) {
  const auto id = announce().id;
  // Leaves one recipient in each state that a restart can meet: the lead settled, Ava claimed but
  // not settled, Ben not claimed. A claim without a settlement does not tell whether the message
  // went out, so Ava's becomes unconfirmed, while Ben's is known not to have been sent.
  must(claim_delivery(*announcements, id, lead.id));
  must(settle_delivery(*announcements, id, lead.id, Delivery::Delivered, Contribution::ready("Note")));
  must(claim_delivery(*announcements, id, ava.id));
  EXPECT_EQ(error_of(reopen_coordination(*announcements, id)),
            "Wait for contributions from a supported agent roster.");

  restart();
  const auto announcement = must(load_announcement(*announcements, id));
  std::vector<std::string> deliveries;
  for (const auto& each : announcement.recipients) {
    deliveries.push_back(json::write(each.delivery) + json::write(each.contribution));
  }
  EXPECT_THAT(
      deliveries,
      ElementsAre(
          R"("delivered"{"state":"ready","text":"Note"})",
          R"("unconfirmed"{"state":"failed","error":"The app closed before delivery could be confirmed."})",
          R"("notSent"{"state":"failed","error":"The app closed before sending."})"));
  EXPECT_EQ(announcement.coordination->error, "The app closed during coordination.");
  EXPECT_TRUE(must(reopen_coordination(*announcements, id)));
  // The first call has already reopened the meeting, so there is no failed one left to reopen.
  EXPECT_FALSE(must(reopen_coordination(*announcements, id)));

  // The next restart fails the reopened meeting again, as the first one did. The state is then the
  // same as before, so it is the review naming this meeting that prevents the reopening.
  arrange(fmt::format("INSERT INTO team_reviews VALUES ('{0}', 't', 'd', 'a', 'r', '{0}', 'b', NULL)", id));
  restart();
  EXPECT_FALSE(must(reopen_coordination(*announcements, id)));
}

TEST_F(PlanStoreTest, ARestartResumesOnlyMissionsThatWereBetweenTools) {
  const auto id = approved_plan({task("between", ava), task("claimed", ava), task("unsaved", ava),
                                 task("answered", ava), task("rejected", ava), task("asking", ava)});
  // First makes every task a running one with a saved checkpoint, then changes one thing in each
  // of the others, so "between" stays the plain case. Emptying the channel leaves only the
  // messages of the restarts to count.
  arrange(R"(
    UPDATE announcement_tasks SET state = 'running', checkpoint = '[[],[]]';
    UPDATE announcement_tasks SET dispatching = 1 WHERE id = 'claimed';
    UPDATE announcement_tasks SET checkpoint = NULL WHERE id = 'unsaved';
    UPDATE announcement_tasks SET output = 'Done' WHERE id = 'answered';
    UPDATE announcement_tasks SET decision_id = 'p1', decision = 0 WHERE id = 'rejected';
    UPDATE announcement_tasks SET decision_id = 'p2' WHERE id = 'asking';
    DELETE FROM announcement_channel)");

  // The second restart must find nothing left to settle. The states, the six messages and the
  // single crew log event stay as they are instead of doubling.
  for (int start = 0; start < 2; ++start) {
    restart();
    const std::string interrupted = "unconfirmed Operation interrupted. Verify its result before retrying.";
    // Shows the error, else the checkpoint, else '-'. So "ready -" also proves that the answered
    // task's checkpoint was cleared, and "queued [[],[]]" that a resumable one was kept.
    EXPECT_THAT(values("SELECT state || ' ' || COALESCE(error, checkpoint, '-') FROM announcement_tasks "
                       "ORDER BY position"),
                ElementsAre("queued [[],[]]", interrupted, interrupted, "ready -",
                            "failed Business proposal rejected.", "queued [[],[]]"));
    EXPECT_EQ(view(id).state, CoordinationState::Finished);
    EXPECT_EQ(values("SELECT body FROM announcement_channel WHERE kind = 'status'").size(), 6);
    EXPECT_THAT(must(load_crew_outbox(*announcements)),
                ElementsAre(testing::Field(&CrewOutboxRow::summary, "Title of answered")));
  }
}

TEST_F(PlanStoreTest, AFileThatIsNoDatabaseIsReportedAndKept) {
  // The file must have content, for SQLite takes an empty file as a new database. It must also
  // survive the failed open byte for byte, since it may be the user's only copy.
  const std::string content(4096, 'x');
  test::write_file(folder / "other.db", content);
  EXPECT_EQ(error_of(Announcements::open(folder / "other.db", clock)), storage_failure);
  EXPECT_EQ(test::read_file(folder / "other.db"), content);
}

}  // namespace
}  // namespace tavix::announcements
