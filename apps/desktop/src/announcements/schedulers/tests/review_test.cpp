/*
 * Runs the daily team review, the follow-ups of idle teams and the crew outbox against the
 * fixture's database, with scripted answers in place of the bots' own. A test sets up plans,
 * chooses the answers, makes a pass, and then reads the result from the tables or from the
 * questions that the script recorded. The answers are looked up at the moment of asking, so a test
 * may change them between passes. What is due depends on the day of the fixture's clock, so
 * several passes without advancing it belong to the same day.
 */
#include <tavix/base/text.h>

#include "announcements/coordination/roundtable.h"
#include "announcements/schedulers/crew_outbox.h"
#include "announcements/schedulers/idle_followups.h"
#include "announcements/schedulers/review_outcome.h"
#include "announcements/schedulers/review_scan.h"
#include "announcements/store/coordination.h"
#include "announcements/store/measurements.h"
#include "announcements/testing/coordination_fixture.h"
#include "announcements/testing/engagements.h"
#include "announcements/testing/scripted_contributors.h"

namespace tavix::announcements {
namespace {

using test::must;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;
using Asked = ScriptedContributors::Asked;

// Steps are told apart by how their instructions begin, both when answering and when counting
// questions. The review step begins with "Team", so it cannot be taken for the synthesis step.
constexpr std::string_view review_step = "Team review rubric";
constexpr std::string_view discovery_step = "You are in the discovery round";
constexpr std::string_view synthesis_step = "Review ";

class ReviewTest : public CoordinationFixture {
 protected:
  ReviewTest() {
    // Captures the fixture rather than the texts, so a later assignment to decision or synthesis
    // takes effect. A question of neither of those two steps gets the plain note.
    contributors.answer = [this](const Asked& asked) {
      if (asked.instructions.starts_with(review_step)) return ScriptedContributors::says(decision);
      return ScriptedContributors::says(asked.instructions.starts_with(synthesis_step) ? synthesis
                                                                                       : "A note");
    };
  }

  void scan() { ReviewScan(context).run_once(); }

  std::vector<Asked> asked_in(std::string_view step) {
    auto asked = contributors.asked();
    std::erase_if(asked, [&](const Asked& question) { return !question.instructions.starts_with(step); });
    return asked;
  }
  std::vector<std::string> backlog() {
    // Unfolds the JSON array into one row for each task. No plan is named, so with several plans
    // their backlogs would run together.
    return values("SELECT item.value ->> 'id' FROM announcement_coordination, json_each(backlog) item");
  }
  std::vector<std::string> reviewers() { return values("SELECT agent FROM team_reviews"); }
  // Takes a bot out of the marketing team, as far as the plans know.
  void set_apart(const Recipient& bot) {
    // Changes the bot's rows in the plans that exist by now, so it has to come after
    // approved_plan.
    must(announcements->database().execute(
        "UPDATE announcement_recipients SET team_id = 'independent' WHERE bot_id = ?", bot.id));
  }
  // Neither update names a plan, so a second call also sets the earlier plans and their tasks to
  // these states.
  std::string finished_plan() {
    auto id = approved_plan({task("a", ava)});
    arrange(
        "UPDATE announcement_tasks SET state = 'ready'; UPDATE announcement_coordination SET state = "
        "'finished'");
    return id;
  }

  std::string decision = R"({"meet": false, "reason": "On track"})";
  std::string synthesis = R"({"report": "Measure more", "goals": []})";
  // The order of declaration matters: members are constructed from top to bottom, and roundtable,
  // deliveries and context are given members that stand above them.
  ScriptedContributors contributors;
  SecondBrain second_brain{folder.path(), clock};
  Roundtable roundtable{*announcements, *store, contributors, workers.stopping()};
  TestEngagements engagements;
  Deliveries deliveries{*announcements, *store, second_brain, contributors, roundtable, engagements, workers};
  ReviewContext context{*announcements, *store,       contributors, deliveries,   engagements,
                        *this,          second_brain, workers,      folder.path()};
};

// A day's review of a plan whose backlog holds tasks of the lead's team and of a bot set apart from it, with
// a measurement on record; the lead names priorities, among them one that is no task. The scan passes twice.
class LeadReview : public ReviewTest {
 protected:
  // The plan is already there, because member initializers run before this body. The measurement
  // has to precede the scan to be part of the evidence.
  LeadReview() {
    set_apart(ben);
    must(record_manual_measurement(*announcements, plan_id, "g", "3", "CRM"));
    // The backlog starts as a1, b1, a2, b2, a3, later. Ava's day-2 tasks hold places 1, 3 and 5,
    // and a3 is the one among them that is named, so those places become a3, a1, a2. Naming
    // "later" first does not lift it out of day 3.
    decision = R"({"meet": false, "reason": "On track", "priority": ["later", "b2", "a3", "unknown"]})";
    scan();
    scan();
  }

  const std::string plan_id =
      approved_plan({task("now", ava), task("a1", ava, 2), task("b1", ben, 2), task("a2", ava, 2),
                     task("b2", ben, 2), task("a3", ava, 2), task("later", ava, 3)});
  // Ava's tasks of day 2 take the lead's order in the places that they hold; Ben's, set apart, and the task
  // of day 3 stay where they are.
  const std::vector<std::string> reordered{"a3", "b1", "a1", "b2", "a2", "later"};
};

TEST_F(LeadReview, IsMadeOnceADayByTheLeadAndToldToTheCrew) {
  EXPECT_THAT(reviewers(), ElementsAre(lead.name));
  EXPECT_THAT(values("SELECT summary FROM crew_outbox"), ElementsAre("On track"));
}

TEST_F(LeadReview, ReordersOnlyTheLeadsOwnTeamsBacklog) {
  EXPECT_EQ(backlog(), reordered);
}

TEST_F(LeadReview, AsksAMemberFirstThenTheLeadWithTheBacklogAndTheEvidence) {
  const auto asked = contributors.asked();
  // Two questions after two passes: the second pass of the day asked nobody.
  ASSERT_THAT(asked, SizeIs(2));
  EXPECT_EQ(asked[0].agent_id, ava.id);
  EXPECT_TRUE(asked[1].scheduled);
  const auto request = test::parse_json(asked[1].message);
  // The script gives the member and the lead the same text, so this shows that the member's answer
  // is handed on unchanged.
  EXPECT_EQ(request["peerAdvice"], decision);
  // a1, a2, a3 and later; Ben's two tasks are left out, though the state of b1 is still given
  // among the prerequisites below.
  EXPECT_THAT(request["backlog"].members(), SizeIs(4));
  EXPECT_THAT(request["planningGuides"].members(), SizeIs(2));
  const auto& evidence = request["evidence"];
  EXPECT_THAT(evidence.members(), SizeIs(12));
  EXPECT_THAT(evidence["tasks"].elements(), SizeIs(5));
  EXPECT_EQ(evidence["prerequisiteStates"]["b1"], "backlog");
  EXPECT_EQ(evidence["measurements"].at(0).at(1), "3");
}

TEST_F(LeadReview, ASecondOnTheSameDayIsRefusedAndReordersNothing) {
  const DueReviewRow again{plan_id, "marketing", format_date(today())};
  // Had its priority been applied, a2 would now stand before a3. The refusal has to cover the
  // reordering as well as the review row.
  EXPECT_EQ(must(record_team_review(*announcements, again, "Other", {true, "Again", {"a2"}}, "Brief")),
            std::nullopt);
  EXPECT_EQ(backlog(), reordered);
}

TEST_F(LeadReview, IsDueAgainTheNextDay) {
  clock.advance(24h);
  scan();
  EXPECT_THAT(reviewers(), SizeIs(2));
}

TEST_F(ReviewTest, AMemberStandsInForTheLeadButSetsNoPriorities) {
  approved_plan({task("now", ava), task("first", ava, 2), task("second", ben, 2)});
  set_apart(lead);
  // Both tasks are due on day 2 and both owners are still in the team, so a lead's answer would
  // have given second, first.
  decision = R"({"meet": false, "reason": "On track", "priority": ["second"]})";
  scan();
  EXPECT_THAT(reviewers(), ElementsAre(ava.name));
  EXPECT_THAT(backlog(), ElementsAre("first", "second"));
}

TEST_F(ReviewTest, StaysDueUntilThereIsAUsableAnswer) {
  approved_plan({task("a", ava)});
  const auto usable = decision;
  for (const auto& answer :
       {"Fine. " + usable, usable + std::string(8192, ' '), std::string(R"({"meet": false, "reason": " "})"),
        std::string(R"({"meet": false, "reason": "Fine", "priority": null})")}) {
    decision = answer;
    scan();
    EXPECT_THAT(reviewers(), IsEmpty()) << answer;
  }
  decision = usable;
  execute("UPDATE bots SET model = 'chatgpt:gone:model'");
  scan();
  // Two questions in each of the four passes make eight, so the pass with this model set asked
  // nobody.
  EXPECT_THAT(contributors.asked(), SizeIs(8));

  execute("UPDATE bots SET model = ''");
  scan();
  EXPECT_THAT(reviewers(), SizeIs(1));
}

TEST_F(ReviewTest, AMeetingIsTriedAgainUntilItHasAReport) {
  const auto plan_id = approved_plan({task("a", ava)});
  test::write_file(folder / "workspaces" / ava.id / "reports/sales.csv", "Sales: 4");
  // In this raw string the \n is a JSON escape, so the reason has two lines. The first alone
  // becomes the meeting's prompt; the second is looked for in the discovery message.
  decision = R"({"meet": true, "reason": "No sales goal\nWe should have one"})";
  synthesis = "No JSON";
  scan();
  const auto meetings = [&] {
    return values(
        "SELECT prompt || ': ' || state FROM team_reviews JOIN announcements ON id = meeting_id "
        "JOIN announcement_coordination ON announcement_id = id");
  };
  EXPECT_THAT(meetings(), ElementsAre("No sales goal: failed"));
  ASSERT_THAT(asked_in(discovery_step), SizeIs(3));
  EXPECT_THAT(asked_in(discovery_step)[0].message, HasSubstr("We should have one\n\nUse office:completed"));

  const Goal goal{"new", "Sell", "5", "sales", ">= 5", "day 7", "file:reports/sales.csv", "daily", ava.id};
  // Doubled braces are literal ones to fmt; the single pair takes the goal as JSON.
  synthesis = fmt::format(R"({{"report": "Measure sales", "goals": [{}]}})", json::write(goal));
  clock.advance(24h);
  scan();
  // Still one row, now finished: the failed meeting was taken up again instead of a new one being
  // opened. The question counts below stay at the first day's two and three, so the review and the
  // notes were not asked for again.
  EXPECT_THAT(meetings(), ElementsAre("No sales goal: finished"));
  EXPECT_EQ(must(load_coordination(*announcements, plan_id))->goals.back().source, goal.source);
  EXPECT_THAT(asked_in(review_step), SizeIs(2));
  EXPECT_THAT(asked_in(discovery_step), SizeIs(3));

  decision = R"({"meet": false, "reason": "On track"})";
  // The day's own review comes in this further pass, once the meeting is finished, and its
  // evidence quotes the meeting's report rather than the first review's reason.
  scan();
  EXPECT_EQ(test::parse_json(contributors.asked().back().message)["evidence"]["previousReview"],
            "Measure sales");
}

TEST_F(ReviewTest, AnIdleTeamGetsOneFollowUpForEachPlanTheNewestFirst) {
  const auto older = finished_plan();
  const auto newer = finished_plan();
  // Each call makes a pass and then returns all follow-ups so far, so calling it twice is not the
  // same as calling it once.
  const auto followed_up = [&] {
    must(run_idle_followups(context));
    return values("SELECT plan_id FROM idle_followups ORDER BY rowid");
  };
  // One running bot is enough to hold back the whole team.
  running_bots = {team.back().id};
  EXPECT_THAT(followed_up(), IsEmpty());
  running_bots.clear();

  EXPECT_THAT(followed_up(), ElementsAre(newer));
  ASSERT_THAT(asked_in(discovery_step), SizeIs(3));
  EXPECT_THAT(
      asked_in(discovery_step)[0].message,
      testing::EndsWith("Original project brief:\nPlan the launch\n\nPrior task titles:\n[\"Title of a\"]"));
  EXPECT_THAT(followed_up(), ElementsAre(newer, older));

  // No plan is named here, so whatever rows the follow-ups added are finished and approved too.
  // The count must still stay at two.
  arrange(
      "UPDATE announcement_coordination SET state = 'finished', approved_on = '2026-01-15', error = NULL");
  EXPECT_THAT(followed_up(), SizeIs(2));
}

TEST_F(ReviewTest, ATeamIsNotIdleWhileAnyMemberHasWorkElsewhere) {
  const auto plan_id = finished_plan();
  const auto other = finished_plan();
  const auto eligible = [&] {
    return !values("SELECT team_id FROM eligible_idle_followups WHERE plan_id = '" + plan_id + "'").empty();
  };
  // There they are in another team, so it is the bots themselves who are busy.
  const auto there = " WHERE announcement_id = '" + other + "';";
  arrange("UPDATE announcement_recipients SET team_id = 'sales'" + there);
  // Each pair starts some work in the other plan and ends it again, so that the next pair begins
  // with an idle team. The second pair leaves that plan failed, so the third shows that a waiting
  // backlog counts even then.
  const std::pair<std::string, std::string> engagements[] = {
      {"UPDATE announcement_tasks SET state = 'failed'", "UPDATE announcement_tasks SET state = 'ready'"},
      {"UPDATE announcement_coordination SET state = 'draft'",
       "UPDATE announcement_coordination SET state = 'failed'"},
      {"UPDATE announcement_coordination SET backlog = '" + write_task_list({task("later", ben, 9)}) + "'",
       "UPDATE announcement_coordination SET backlog = '[]'"}};
  for (const auto& [begin, end] : engagements) {
    arrange(begin + there);
    EXPECT_FALSE(eligible()) << begin;
    arrange(end + there);
    EXPECT_TRUE(eligible()) << end;
  }

  // The plan was eligible a moment ago, so the silence comes from the missing lead.
  must(store->bots().delete_bot(lead.id));
  must(run_idle_followups(context));
  EXPECT_THAT(contributors.asked(), IsEmpty());
}

using CrewOutboxTest = AnnouncementsFixture;

TEST_F(CrewOutboxTest, AnEventReachesTheWikiOnceAcrossACrash) {
  const SecondBrain second_brain(folder.path(), clock);
  // The trigger makes the removal of a row fail after its line has been written to the wiki, as a
  // crash between the two would. Being temporary, it belongs to the connection and is gone after
  // the restart. The first row's team name would lead out of the wiki's folder.
  arrange(R"sql(
    INSERT INTO crew_outbox VALUES ('1', '../outside', '2026-01-15', 'Ava', 'Kanban', 'Lost'),
      ('2', 'marketing', '2026-01-15', 'Ava', 'Kanban', 'First'), ('3', 'marketing', '2026-01-15', 'Ben', 'Kanban', 'Second');
    CREATE TEMP TRIGGER crash BEFORE DELETE ON crew_outbox BEGIN SELECT RAISE(FAIL, 'power cut'); END)sql");
  const auto log = [&] { return test::read_file(folder / "Second Brain/marketing/wiki/team/2026-01-15.md"); };
  EXPECT_FALSE(drain_crew_outbox(*announcements, second_brain));
  EXPECT_THAT(log(), HasSubstr("First"));

  restart();
  must(drain_crew_outbox(*announcements, second_brain));
  // Two pieces mean one occurrence: the second drain recognised the line that was already written.
  EXPECT_THAT(text::split(log(), "First"), SizeIs(2));
  EXPECT_THAT(log(), HasSubstr("Second"));
  EXPECT_THAT(values("SELECT summary FROM crew_outbox"), ElementsAre("Lost"));
}

}  // namespace
}  // namespace tavix::announcements
