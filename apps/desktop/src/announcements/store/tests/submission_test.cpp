/*
 * Covers insert_announcement() and what builds on its rows: replays, refusals, drafts, follow-ups,
 * the history list and the backfill of teams. A submission has three outcomes that the tests tell
 * apart: a value when it is stored, an empty optional when there is nothing new to store, and an
 * error with a message.
 */
#include <tavix/base/text.h>

#include "announcements/store/announcement_view.h"
#include "announcements/store/backlog.h"
#include "announcements/store/team_rows.h"
#include "announcements/testing/announcements_fixture.h"

namespace tavix::announcements {
namespace {

using test::error_of;
using test::must;
using testing::ElementsAre;
using testing::IsEmpty;

class SubmissionTest : public AnnouncementsFixture {
 protected:
  auto submit(const Submission& submission) {
    return insert_announcement(*announcements, *store, submission);
  }

  // In the form in which ids are stored: lower case, without braces.
  const std::string id = "9b2e4c0d-8a7f-41d6-b3e5-c2a1f0d9e8c7";
};

TEST_F(SubmissionTest, StoresASnapshotOfTheRosterOnce) {
  const auto solo =
      agent_ref(must(store->bots().create_bot({.name = "Solo", .setup = {.role = " Writer "}})));
  // The id, the prompt and Solo's role all arrive untidy and must be stored normalized, or the
  // replay below would not match.
  const auto created = must(submit({"{" + text::to_upper(id) + "}", "  Launch \n", {ava, solo}})).value();
  EXPECT_EQ(created.id, id);
  EXPECT_EQ(created.participants.at(1).role, "Writer");
  EXPECT_EQ(created.participants.at(1).model, "model");
  EXPECT_THAT(values("SELECT team_id FROM announcement_recipients ORDER BY position"),
              ElementsAre("marketing", "independent"));

  must(store->bots().delete_bot(solo.id));
  // Solo is gone by now, yet the replay is no roster error. So the stored announcement has to be
  // compared before the recipients are checked against the present roster.
  EXPECT_FALSE(must(submit({id, "Launch", {ava, solo}})));
  EXPECT_EQ(error_of(submit({id, "Another", {ava}})), "This announcement ID has already been used.");

  const auto view = json::to_value(must(load_announcement(*announcements, id)));
  EXPECT_EQ(view["prompt"], "Launch");
  EXPECT_EQ(view["recipients"].at(1), (json::Object{{"recipient", json::to_value(solo)},
                                                    {"delivery", "queued"},
                                                    {"contribution", json::Object{{"state", "waiting"}}}}));
  EXPECT_EQ(view["coordination"]["phase"], "discovery");
}

TEST_F(SubmissionTest, ARefusalLeavesNothingBehind) {
  const std::string changed = "The agent roster changed. Review the recipients and try again.";
  // Each case spoils one part of a valid submission. Seventeen times Ava is also a duplicate, so
  // the count must be checked before the roster. The last three show that recipients must match
  // the roster in order, without repeats and by present name.
  const std::pair<Submission, std::string> cases[] = {
      {{id + " ", "Launch", {ava}}, "Invalid announcement ID."},
      {{id, " \n", {ava}}, "Enter an announcement."},
      {{id, std::string(32769, 'x'), {ava}}, "The announcement is too long."},
      {{id, "Launch", std::vector<Recipient>(17, ava)}, "Select at most 16 participants."},
      {{id, "Launch", {}}, "No configured agents."},
      {{id, "Launch", {ben, ava}}, changed},
      {{id, "Launch", {ava, ava}}, changed},
      {{id, "Launch", {{ava.id, "An old name"}}}, changed},
  };
  for (const auto& [submission, message] : cases) EXPECT_EQ(error_of(submit(submission)), message);
  EXPECT_THAT(values("SELECT id FROM announcements"), IsEmpty());
  EXPECT_EQ(error_of(load_announcement(*announcements, id)), "Announcement not found.");
}

TEST_F(SubmissionTest, ADraftCountsAsDeliveredAndReplaysEvenAfterApproval) {
  const auto draft_for = [&](const Recipient& owner) {
    // The owner of the task is the only thing that varies, so the refusal below proves that a
    // replay compares the draft and not just the prompt.
    return Submission{id, "Title\n\nWork", {ava, ben}, {}, AnnouncementDraft{ava.id, task("task", owner)}};
  };
  EXPECT_TRUE(must(submit(draft_for(ben))));
  // The restart must not turn these recipients into unsent ones: a draft's prompt already counts
  // as their contribution.
  restart();
  EXPECT_THAT(values("SELECT DISTINCT delivery || ':' || contribution FROM announcement_recipients"),
              ElementsAre("delivered:Title\n\nWork"));

  for (const bool approved : {false, true}) {
    // Approval moves the task out of the backlog, and a replay must still find it equal.
    if (approved) must(approve_plan_on(*announcements, id, today()));
    EXPECT_FALSE(must(submit(draft_for(ben))));
    EXPECT_EQ(error_of(submit(draft_for(ava))), "This announcement ID has already been used.");
  }
}

TEST_F(SubmissionTest, AFinishedPlanGetsOneFollowUpOnceItsTeamIsIdle) {
  const auto plan = approved_plan({task("a", ava)});
  const auto follow_up = [&] {
    return must(submit({new_id(), "More?", {lead, ava}, FollowUp{plan, "marketing"}}));
  };
  arrange("UPDATE announcement_coordination SET state = 'finished'");
  // The meeting is finished, but Ava's task is still queued, so the team is not idle.
  EXPECT_FALSE(follow_up());

  arrange("UPDATE announcement_tasks SET state = 'ready'");
  const auto meeting = follow_up().value();
  EXPECT_EQ(must(load_announcement(*announcements, meeting.id)).source_plan_id, plan);
  must(fail_coordination(*announcements, meeting.id, "No luck"));
  // A failed follow-up still uses up the only one.
  EXPECT_FALSE(follow_up());
  EXPECT_EQ(values("SELECT id FROM announcements").size(), 2);
}

TEST_F(SubmissionTest, TheHistoryListsNewestFirst) {
  const auto plan = approved_plan({task("a", ava)});
  // 161 characters, of which the excerpt keeps 160. The limit counts characters, not bytes: a cut
  // after byte 160 would split the first é.
  const auto meeting = announce(std::string(159, 'x') + "éé");
  const auto flags = [&] {
    std::vector<std::tuple<std::string, bool, bool>> rows;
    for (const auto& row : must(list_announcement_history(*announcements))) {
      rows.emplace_back(row.id, row.plan, row.active);
    }
    return rows;
  };
  EXPECT_EQ(must(list_announcement_history(*announcements)).at(0).excerpt, std::string(159, 'x') + "é");

  restart();  // the plan is finished, but its task still waits
  // The restart failed the open meeting, so it is no longer active.
  EXPECT_THAT(flags(), ElementsAre(std::tuple(meeting.id, false, false), std::tuple(plan, true, true)));
  arrange("UPDATE announcement_tasks SET state = 'failed'");
  EXPECT_EQ(flags().at(1), std::tuple(plan, true, false));
}

TEST_F(SubmissionTest, RecipientsWithoutATeamGetTheirPresentOne) {
  const auto meeting = announce();
  // Position 0 has a team that the backfill must keep; the others have none.
  arrange(
      "UPDATE announcement_recipients SET team_id = NULL, team_name = NULL WHERE position > 0;"
      "UPDATE announcement_recipients SET team_id = 'sales' WHERE position = 0");
  EXPECT_EQ(error_of(load_roster_members(*announcements)), "Could not access announcement history.");

  // Ben has no present team once he is deleted, so his row becomes "independent".
  must(store->bots().delete_bot(ben.id));
  EXPECT_EQ(must(backfill_recipient_teams(*announcements, *store)).at(0).id, "marketing");
  const auto team_is = [](const char* team_id) { return testing::Field(&RosterMember::team_id, team_id); };
  EXPECT_THAT(must(load_roster_members(*announcements)).at(meeting.id),
              ElementsAre(team_is("sales"), team_is("marketing"), team_is("independent")));
}

}  // namespace
}  // namespace tavix::announcements
