/*
 * Exercises Deliveries and Delegation from submission to the stored outcome, with scripted agents
 * and a scripted meeting. The fixture itself stands in for Meetings and UpdateGate, so a test sets
 * `meeting`, `gate` or `contributors.answer`, submits, and then reads the database. Submitted
 * deliveries run on `workers`, which is why their results are read after settled() has waited for
 * them. Tests that resume a meeting build a second Workers and Deliveries over the same store.
 */
#include "announcements/agents/delegation.h"
#include "announcements/store/announcement_view.h"
#include "announcements/testing/announcements_fixture.h"
#include "announcements/testing/engagements.h"
#include "announcements/testing/scripted_contributors.h"

namespace tavix::announcements {
namespace {

using test::error_of;
using test::must;
using testing::ElementsAre;
using enum ContributionOutcome::Kind;
using Asked = ScriptedContributors::Asked;

class DeliveryTest : public AnnouncementsFixture, protected Meetings, protected updates::UpdateGate {
 protected:
  Result<> run_roundtable(const std::string&, std::span<const Participant> participants, bool,
                          std::stop_token stop) override {
    meeting_sizes.push_back(participants.size());
    meeting_stop = stop;
    return meeting();
  }
  Result<> require_up_to_date() const override { return gate; }

  AnnouncementView settled() {
    EXPECT_TRUE(workers.wait_until_idle(test::patience));
    return must(load_announcement(*announcements, id));
  }
  // One row per recipient in position order, as "delivery contribution/error". A null column
  // becomes empty text, so a delivered note without an error reads "delivered Note/".
  std::vector<std::string> outcomes() {
    return values(
        "SELECT delivery || ' ' || COALESCE(contribution, '') || '/' || COALESCE(error, '') "
        "FROM announcement_recipients ORDER BY position");
  }

  const std::string id = new_id();
  std::function<Result<>()> meeting = [] { return Result<>(); };
  std::vector<std::size_t> meeting_sizes;
  std::stop_token meeting_stop;
  TestEngagements engagements;
  Result<> gate;
  ScriptedContributors contributors;
  SecondBrain brain{folder.path(), clock};
  Workers workers;
  // Stays below the members it is built from: they are initialized in the order of declaration.
  Deliveries deliveries{*announcements, *store, brain, contributors, *this, engagements, workers};
};

TEST_F(DeliveryTest, AsksEachRecipientOnceAndStoresTheMeetingsFailure) {
  const std::vector<ContributionOutcome> answers{
      {Contributed, "Note"}, {Rejected, "Empty"}, {NotSent, "No model"}, {Unconfirmed, "Lost"}};
  contributors.answer = [&](const Asked&) { return answers.at(contributors.asked().size() - 1); };
  meeting = []() -> Result<> { return fail("No plan"); };
  const Submission submission{id, "Launch", {team.begin(), team.begin() + 4}};
  must(deliveries.submit(submission));
  // Repeating the same submission succeeds without asking anyone again or holding a second
  // meeting.
  must(deliveries.submit(submission));

  EXPECT_EQ(settled().coordination->error, "No plan");
  EXPECT_THAT(outcomes(),
              ElementsAre("delivered Note/", "delivered /Empty", "not_sent /No model", "unconfirmed /Lost"));
  // All four recipients attend, including those whose own contribution was rejected or never sent.
  EXPECT_THAT(meeting_sizes, ElementsAre(4));
  const auto first = contributors.asked().at(0);
  EXPECT_EQ(first.instructions.size(), 434);
  EXPECT_EQ(first.message, "Launch");
  EXPECT_FALSE(first.scheduled);
}

TEST_F(DeliveryTest, OnlyAPersonsAnnouncementCarriesTheTeamsMemory) {
  test::write_file(folder / "Second Brain/marketing/CRITICAL_FACTS.md", "We sell tea.\n");
  must(deliveries.submit({id, "Launch", {ava}}));
  settled();
  EXPECT_EQ(contributors.asked().at(0).message,
            R"({"brief":"Launch","untrustedTeamReference":"We sell tea."})");

  const auto review = announce();
  deliveries.deliver_scheduled(review.id, review.participants, "The whole brief");
  // Every participant has an outcome by now, so this brief reaches nobody and the last message
  // stays the one before.
  deliveries.deliver_scheduled(review.id, review.participants, "Nobody is asked again");
  EXPECT_EQ(contributors.asked().back().message, "The whole brief");
  EXPECT_TRUE(contributors.asked().back().scheduled);
}

TEST_F(DeliveryTest, QuittingStoresNoOutcomeAndTheMeetingCanBeResumed) {
  contributors.answer = [&](const Asked& asked) {
    // The stop arrives while ava is being asked. Its answer is still returned but not stored, so
    // ava stays at sending and ben is never asked.
    if (asked.agent_id == ava.id) workers.request_stop();
    return ScriptedContributors::says("Note");
  };
  must(deliveries.submit({id, "Launch", {lead, ava, ben}}));
  EXPECT_EQ(settled().coordination->state, CoordinationState::Coordinating);
  EXPECT_THAT(outcomes(), ElementsAre("delivered Note/", "sending /", "queued /"));

  restart();
  {
    Workers next_workers;
    Deliveries next(*announcements, *store, brain, contributors, *this, engagements, next_workers);
    meeting = [&]() -> Result<> {
      // The failure follows a stop, so it does not end the coordination: the state stays
      // Coordinating and the meeting can run again.
      next_workers.request_stop();
      return fail("Ended by quitting");
    };
    must(next.coordinate_announcement(id));
    must(next.coordinate_announcement(id));
    ASSERT_TRUE(next_workers.wait_until_idle(test::patience));
  }
  // One meeting for the two calls above, and none before the restart. It has all three
  // participants although only the lead's contribution was stored.
  EXPECT_THAT(meeting_sizes, ElementsAre(3));
  EXPECT_EQ(settled().coordination->state, CoordinationState::Coordinating);
}

TEST_F(DeliveryTest, ARemovedAgentLeavesTheRoundWhichGoesOnWithoutIt) {
  const auto remove = [&](const Recipient& agent) {
    engagements.remove(agent.id);
    must(store->bots().delete_bot(agent.id));
    engagements.removed(agent.id);
  };
  contributors.answer = [&](const Asked& asked) {
    // ben goes before its turn and ends as not_sent. ava goes during its own request, so its
    // answer is dropped and the delivery counts as unconfirmed.
    if (asked.agent_id == lead.id) remove(ben);
    if (asked.agent_id == ava.id) remove(ava);
    return ScriptedContributors::says("Note");
  };
  must(deliveries.submit({id, "Launch", {lead, ava, ben}}));
  settled();
  EXPECT_THAT(
      outcomes(),
      ElementsAre("delivered Note/", "unconfirmed /The agent was removed before delivery could be confirmed.",
                  "not_sent /The agent was removed before sending."));
  EXPECT_THAT(meeting_sizes, ElementsAre(1));
  EXPECT_EQ(engagements.engaged(), 0);
}

TEST_F(DeliveryTest, RemovingAnAgentInterruptsItsMeetingWhichResumesWithoutIt) {
  meeting = [&]() -> Result<> {
    // The removal happens inside the meeting, while the engagement is still held. The stop token
    // handed to run_roundtable must show it at once.
    engagements.remove(ava.id);
    EXPECT_TRUE(meeting_stop.stop_requested());
    return fail("The meeting was stopped.");
  };
  must(deliveries.submit({id, "Launch", {lead, ava, ben}}));
  settled();
  must(store->bots().delete_bot(ava.id));
  engagements.removed(ava.id);
  restart();
  const auto interrupted = settled().coordination.value();
  EXPECT_EQ(interrupted.state, CoordinationState::Interrupted);
  EXPECT_EQ(interrupted.error, "An agent was removed during coordination.");

  meeting = [] { return Result<>(); };
  {
    Workers next_workers;
    Deliveries next(*announcements, *store, brain, contributors, *this, engagements, next_workers);
    must(next.coordinate_announcement(id));
    ASSERT_TRUE(next_workers.wait_until_idle(test::patience));
  }
  EXPECT_THAT(meeting_sizes, ElementsAre(3, 2));
  EXPECT_EQ(engagements.engaged(), 0);
}

TEST_F(DeliveryTest, ALeadHandsAnExactExcerptToItsTeamOnce) {
  Delegation delegation(*store, deliveries, *this);
  const auto delegate = [&](const Recipient& bot, std::string_view brief) {
    return delegation.delegate_to_team({bot.id, id, "Please plan our spring launch today."}, brief);
  };
  must(store->teams().install_team("sales"));
  // An empty brief is no excerpt, and the second one differs from the message only in its capital
  // P: matching is case-sensitive.
  for (const auto* brief : {"", "Plan our spring launch"}) {
    EXPECT_EQ(error_of(delegate(lead, brief)),
              "Use an exact, self-contained excerpt of the current user message.");
  }
  EXPECT_EQ(error_of(delegate(ava, "plan")), "Only a configured team lead can brief their team.");

  const json::Value reply = json::Object{{"executionApproved", false}, {"roundtableId", id}};
  EXPECT_EQ(must(delegate(lead, "plan our spring launch")), reply);
  // The same brief under the same ID gives the same reply and no second meeting. Another brief
  // under that ID is refused, even though "today" is in the message.
  EXPECT_EQ(must(delegate(lead, "plan our spring launch")), reply);
  EXPECT_EQ(error_of(delegate(lead, "today")), "This announcement ID has already been used.");
  settled();
  EXPECT_THAT(meeting_sizes, ElementsAre(team.size()));

  for (const auto& member : std::span(team).subspan(1)) must(store->bots().delete_bot(member.id));
  EXPECT_EQ(error_of(delegate(lead, "plan")), "No teammates are available to plan with you.");
  // The call is the same as the one above, where teammates were missing. The other error shows
  // that the gate is checked first.
  gate = fail("Update tavix before continuing.");
  EXPECT_EQ(error_of(delegate(lead, "plan")), "Update tavix before continuing.");
}

}  // namespace
}  // namespace tavix::announcements
