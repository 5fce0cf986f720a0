/*
 * Holds whole meetings with scripted agents and checks what they were asked and what was stored.
 * The fixture seats a lead, Ava and Ben with a finished discovery round, and a rule given to
 * `hold` replaces chosen answers while the default ones lead to a valid plan. The requests are
 * recorded by `contributors`, so a test reads the inputs of a step from there and the results from
 * the database. Reviews get a fixture of their own, and the checks of a backlog offer are tested
 * without a meeting.
 */
#include "announcements/coordination/backlog_offers.h"
#include "announcements/coordination/roundtable.h"
#include "announcements/store/recipients.h"
#include "announcements/testing/announcements_fixture.h"
#include "announcements/testing/scripted_contributors.h"

namespace tavix::announcements {
namespace {

using test::error_of;
using test::must;
using test::parse_json;
using testing::ElementsAre;
using testing::SizeIs;
using Asked = ScriptedContributors::Asked;

const auto says = ScriptedContributors::says;
// An outcome that does not count as a contribution. Its text is stored as the error of a round.
const ContributionOutcome silence{ContributionOutcome::Kind::Unconfirmed, "Lost"};

// The first word of each step's instructions.
enum class Step { Brainstorm, Discuss, Validate, Team, Decide, Review };

// These must match the first words of the prompts, since that word alone tells a test which step
// it is in.
constexpr auto enum_names(Step) {
  using enum Step;
  return names<Step>({{Brainstorm, "Brainstorm"},
                      {Discuss, "Discuss"},
                      {Validate, "Validate"},
                      {Team, "Team"},
                      {Decide, "Decide"},
                      {Review, "Review"}});
}

// Throws for an unknown first word, so a changed prompt stops the test instead of passing as some
// other step.
Step step_of(const Asked& asked) {
  return enum_from_name<Step>(asked.instructions.substr(0, asked.instructions.find(' '))).value();
}

// Passes every check of an offer as long as its owner may take work, so a test need only spoil the
// field it is about.
Deliverable item_for(std::string owner_id) {
  return {"Title", "Work", std::move(owner_id), false, false, "Value", "Test"};
}

std::string offer(std::vector<Deliverable> items) {
  return json::write(backlog::Proposal{std::move(items)});
}

class MeetingTest : public AnnouncementsFixture {
 protected:
  using Rule = std::function<std::optional<ContributionOutcome>(Step, const Asked&)>;

  // Without a settled contribution nobody would be seated, and the meeting would end before its
  // first round.
  MeetingTest() {
    for (const auto& agent : meeting.participants) {
      must(claim_delivery(*announcements, meeting.id, agent.id));
      must(settle_delivery(*announcements, meeting.id, agent.id, Delivery::Delivered,
                           Contribution::ready("Found")));
    }
  }

  // Where the rule says nothing, the meeting goes well.
  Result<> hold(Rule rule = {}) {
    contributors.answer = [&](const Asked& asked) {
      const auto step = step_of(asked);
      // An empty optional falls through to the default answers, so a rule names only the steps it
      // wants to change.
      if (auto outcome = rule ? rule(step, asked) : std::nullopt) return *outcome;
      // The first item is Ava's and the second is Ben's. They are offered as item1 and item2, the
      // ids that the default plan takes up.
      if (step == Step::Team) return says(offer({item_for(ava.id), item_for(ben.id)}));
      return says(step == Step::Decide ? plan_of({"item1", "item2"}) : "Note");
    };
    // Each call makes a new roundtable. A second `hold` can therefore resume only from what the
    // database kept.
    return Roundtable(*announcements, *store, contributors, quit.get_token())
        .run_roundtable(meeting.id, meeting.participants, /*scheduled=*/true, removal.get_token());
  }

  // Ava owns every goal made here and each has the id "g". Only the source varies.
  Goal goal(std::string source) const {
    return {"g", "Grow", "20", "leads", ">= 20", "day 7", std::move(source), "daily", ava.id};
  }
  std::string plan_of(const std::vector<std::string>& offer_ids) const {
    Plan plan{"Report", {goal("office:completed")}, {}};
    // The plan names offers by id and leaves out their title and owner, so those of the stored
    // task have to come from the offer.
    for (auto& id : offer_ids) plan.tasks.push_back({.id = id, .goal_id = "g"});
    return json::write(plan);
  }

  // A member of every input of that step.
  json::Array given(Step step, std::string_view key) {
    json::Array members;
    for (const auto& asked : contributors.asked()) {
      // An input without that key adds a null, so the list has one entry for each request of the
      // step.
      if (step_of(asked) == step) members.push_back(parse_json(asked.message)[key]);
    }
    return members;
  }
  // The number of notes in each input, in the order of asking, shows which earlier answers an
  // agent could see.
  std::vector<std::size_t> notes_seen(Step step) {
    std::vector<std::size_t> counts;
    for (const auto& notes : given(step, "notes")) counts.push_back(notes.elements().size());
    return counts;
  }
  CoordinationView view() { return must(load_coordination(*announcements, meeting.id)).value(); }

  NewAnnouncement meeting = announce();
  ScriptedContributors contributors;
  std::stop_source quit;
  std::stop_source removal;
};

TEST_F(MeetingTest, TurnsNotesAndOffersIntoADraft) {
  // Gives Ava an active task from another plan, which the team lead has to be told about.
  approved_plan({task("busy", ava)});
  must(hold([&](Step step, const Asked& asked) -> std::optional<ContributionOutcome> {
    if (step != Step::Brainstorm) return std::nullopt;
    // Ben goes one byte over the limit, so his brainstorm answer is stored as an error and yields
    // no note.
    return says(std::string(asked.agent_id == ben.id ? 8193 : 8192, 'x'));
  }));

  // Three discovery notes for all. Brainstorm adds 2, so the discussion starts at 5 and grows with
  // each speaker. It adds 3, which makes 8 for the validation, and 3 more make 11 for the
  // decision.
  EXPECT_THAT(notes_seen(Step::Brainstorm), ElementsAre(3, 3, 3));
  EXPECT_THAT(notes_seen(Step::Discuss), ElementsAre(5, 6, 7));
  EXPECT_THAT(notes_seen(Step::Validate), ElementsAre(8, 8, 8));
  EXPECT_THAT(notes_seen(Step::Decide), ElementsAre(11));
  // Index 3 is the first note after the discovery ones: the lead's 8192 bytes, cut to what others
  // are shown.
  EXPECT_THAT(given(Step::Decide, "notes")[0].at(3)["note"].string_or(), SizeIs(1400));
  EXPECT_THAT(given(Step::Team, "activeTasksByMember"), ElementsAre(json::Object{{ava.id, 1}}));
  EXPECT_THAT(given(Step::Team, "planningGuides")[0].members(), SizeIs(4));
  EXPECT_THAT(given(Step::Decide, "planningGuides")[0].members(), SizeIs(3));
  EXPECT_EQ(given(Step::Decide, "offers")[0]["item2"]["ownerId"], ben.id);
  EXPECT_EQ(given(Step::Decide, "departments")[0].at(0)["leadId"], lead.id);
  EXPECT_THAT(contributors.asked(), testing::Each(testing::Field(&Asked::scheduled, true)));

  const auto draft = view();
  EXPECT_EQ(draft.state, CoordinationState::Draft);
  // Index 2 is Ben's slot in the first round, as he sits third.
  EXPECT_EQ(draft.rounds.at(2).error, "The model response was too long.");
  EXPECT_EQ(draft.tasks.at(1).owner_id, ben.id);
}

TEST_F(MeetingTest, ResumesAtTheFirstNoteThatIsMissing) {
  // Ava is silent in the first round, which is stored, and the meeting is stopped during her
  // second request, which is not. That leaves 3 rows of the brainstorm and the lead's row of the
  // discussion.
  EXPECT_FALSE(hold([&](Step step, const Asked& asked) -> std::optional<ContributionOutcome> {
    if (asked.agent_id != ava.id) return std::nullopt;
    if (step == Step::Discuss) quit.request_stop();
    return silence;
  }));
  EXPECT_THAT(view().rounds, SizeIs(4));

  // A requested stop cannot be taken back, so the second meeting needs a new source.
  quit = {};
  must(hold());
  // Still three in all, so Ava was not asked again despite her error. In the discussion she is
  // asked twice, as her first answer there was not stored.
  EXPECT_THAT(given(Step::Brainstorm, "selfId"), SizeIs(3));
  EXPECT_THAT(given(Step::Discuss, "selfId"), ElementsAre(lead.id, ava.id, ava.id, ben.id));
  // No gap and no repeat at the point of resuming: the slots of both runs form one sequence.
  EXPECT_THAT(values("SELECT group_concat(position, '') FROM (SELECT position FROM "
                     "announcement_round_messages ORDER BY rowid)"),
              ElementsAre("012345678"));
}

TEST_F(MeetingTest, AStoppedMeetingStoresNothingMoreWhateverItsAgentSaid) {
  for (const auto stopping : {Step::Discuss, Step::Decide}) {
    SCOPED_TRACE(static_cast<int>(stopping));
    // Otherwise the second pass would find its rounds stored and ask nobody before the decision.
    arrange("DELETE FROM announcement_round_messages");
    removal = {};
    const auto asked_before = contributors.asked().size();
    EXPECT_FALSE(hold([&](Step step, const Asked&) -> std::optional<ContributionOutcome> {
      if (step == stopping) removal.request_stop();
      // The agent still gives its usual good answer, so the stop alone must be what keeps it from
      // being stored.
      return std::nullopt;
    }));
    const auto asked = contributors.asked();
    EXPECT_GT(asked.size(), asked_before);
    EXPECT_EQ(step_of(asked.back()), stopping);
    // Stopped at the first discussion request, only the 3 brainstorm rows exist. Stopped at the
    // decision, all 3 rounds of 3 are there, but no draft.
    EXPECT_THAT(view().rounds, SizeIs(stopping == Step::Discuss ? 3 : 9));
    EXPECT_EQ(view().state, CoordinationState::Coordinating);
  }
}

TEST_F(MeetingTest, EndsWithTheReasonWhenAStepYieldsNothing) {
  // "Soon" is an answer but not JSON, so it ends in a different reason than silence at the same
  // step.
  const std::vector<std::tuple<Step, ContributionOutcome, std::string>> cases{
      {Step::Discuss, silence, "No agent completed the discussion round."},
      {Step::Team, silence, "The team lead could not prepare the backlog."},
      {Step::Team, says("Soon"), "Invalid team backlog JSON."},
      {Step::Decide, silence, "No agent produced a valid plan."},
      {Step::Decide, says("Soon"), "The draft plan was not valid structured JSON."}};
  for (const auto& [failing, outcome, error] : cases) {
    // Each case needs its rounds asked anew, or the failing discussion would be answered from the
    // rows of an earlier one.
    arrange("DELETE FROM announcement_round_messages");
    const auto rule = [&](Step step, const Asked&) {
      return step == failing ? std::optional(outcome) : std::nullopt;
    };
    EXPECT_EQ(error_of(hold(rule)), error);
  }
  // An empty roster seats nobody, although the contributions are still stored.
  meeting.participants.clear();
  EXPECT_EQ(error_of(hold()), "The roundtable needs contributions from a supported agent roster.");
}

TEST_F(MeetingTest, AsksLeadsFirstAndPassesEachRefusalOn) {
  // Moves the lead from the first seat to the last, so that being asked first to decide cannot
  // come from the seating.
  arrange("UPDATE announcement_recipients SET position = 9 WHERE position = 0");
  must(hold([&](Step step, const Asked& asked) -> std::optional<ContributionOutcome> {
    // The first request of the team step carries no earlier error and gets a bad answer. The
    // second one carries it and falls through to a good offer.
    if (step == Step::Team && !asked.message.contains("previousDraftError")) return says("Soon");
    if (step != Step::Decide || asked.agent_id == ben.id) return std::nullopt;
    // The lead takes item1 twice, which is refused, and Ava stays silent. Ben then gives the valid
    // plan.
    return asked.agent_id == lead.id ? says(plan_of({"item1", "item1"})) : silence;
  }));

  const std::string refusal = "The draft plan has invalid or duplicate task IDs.";
  EXPECT_THAT(given(Step::Team, "previousDraftError"),
              ElementsAre(json::Value(), "Invalid team backlog JSON."));
  EXPECT_THAT(given(Step::Decide, "selfId"), ElementsAre(lead.id, ava.id, ben.id));
  // The lead starts with the general error. Ava's silence does not replace the refusal of the
  // lead's plan, so Ben is shown the same one.
  EXPECT_THAT(given(Step::Decide, "previousDraftError"),
              ElementsAre("No agent produced a valid plan.", refusal, refusal));
  EXPECT_THAT(values("SELECT director_id FROM announcement_coordination"), ElementsAre(ben.id));
}

TEST_F(MeetingTest, AFollowUpTakesOneTaskAndOnlyFromALead) {
  // The row ties this meeting to a source plan, which makes it an idle follow-up.
  arrange(
      fmt::format("INSERT INTO idle_followups VALUES ('{}', 'marketing', '{}')", draft_plan({}), meeting.id));
  // The default plan takes two offers, one too many here. No member is asked after the lead has
  // failed.
  EXPECT_EQ(error_of(hold()), "An idle follow-up may propose at most one task.");
  EXPECT_THAT(given(Step::Decide, "selfId"), ElementsAre(lead.id));

  // The rounds are already stored, so this run only has to prepare the offers and decide, now with
  // a single task.
  must(hold([&](Step step, const Asked&) {
    return step == Step::Decide ? std::optional(says(plan_of({"item2"}))) : std::nullopt;
  }));
  EXPECT_THAT(view().tasks, SizeIs(1));
}

// The meeting of a team review of an approved plan, held once. Its brief lists each owner's reports. The lead
// answers in plain words, Ava proposes goals that read a closed tool and an unlisted file, and Ben proposes
// the listed files, one twice.
class ReviewMeeting : public MeetingTest {
 protected:
  ReviewMeeting() {
    // `plan_id` and `brief` stand below the constructor but are initialized before its body runs,
    // in that order, as the brief comes second.
    arrange(fmt::format(
        "INSERT INTO team_reviews VALUES ('{}', 'marketing', '2026-01-15', 'Lead', 'Why', '{}', '{}', NULL)",
        plan_id, meeting.id, brief));
    must(hold([&](Step step, const Asked& asked) -> std::optional<ContributionOutcome> {
      if (step != Step::Review) return std::nullopt;
      if (asked.agent_id == lead.id) return says("Soon");
      if (asked.agent_id == ava.id) return revision({goal("office:blocked"), goal("file:unlisted.csv")});
      // Ben may propose these files although they are listed under Ava, because `goal` names her
      // as the owner.
      return revision({goal("file:leads.csv"), goal("file:new.csv"), goal("file:new.csv")});
    }));
  }

  // The doubled braces are the literal ones of the JSON object. The list of goals goes in as JSON
  // already written.
  ContributionOutcome revision(const std::vector<Goal>& goals) const {
    return says(fmt::format(R"({{"report":"Found","goals":{}}})", write_goal_list(goals)));
  }

  const std::string plan_id = approved_plan({task("a", ava)});
  const std::string brief =
      fmt::format("Why\n{{\"reportsByOwner\":{{\"{}\":[\"file:leads.csv\",\"file:new.csv\"]}}}}", ava.id);
};

TEST_F(ReviewMeeting, StartsFromTheReviewsBriefAndAsksForNoTeamOffers) {
  EXPECT_THAT(given(Step::Team, "selfId"), SizeIs(0));
  EXPECT_EQ(given(Step::Brainstorm, "announcement")[0], brief);
}

TEST_F(ReviewMeeting, AsksAgainUntilTheGoalsUseOnlyListedSourcesAndOwners) {
  // One entry for each of the three tries: nothing has been refused before the lead, the lead's
  // plain words lead to the second text, and Ava's sources to the third.
  EXPECT_THAT(given(Step::Review, "previousDraftError"),
              ElementsAre("No agent produced a valid plan.", "unverified",
                          "Use only listed sources and participant owners. Include every goal field."));
}

TEST_F(ReviewMeeting, EndsWithItsReportAndAddsEachNewGoalOnceToThePlan) {
  EXPECT_EQ(view().state, CoordinationState::Finished);
  EXPECT_EQ(view().review->report, "Found");
  const auto goals = must(load_coordination(*announcements, plan_id))->goals;
  // Ben's three goals add only one to the plan: file:new.csv counts once although it was proposed
  // twice, and file:leads.csv adds none.
  ASSERT_THAT(goals, SizeIs(2));
  EXPECT_EQ(goals[1].source, "file:new.csv");
  // All proposals came with the id "g", so the added goal must have been given another one to stay
  // distinct.
  EXPECT_NE(goals[1].id, "g");
}

TEST_F(ReviewMeeting, IsNotHeldTwice) {
  const auto goals = must(load_coordination(*announcements, plan_id))->goals;
  // The answers would be refused for their source, but the meeting ends for having been reviewed
  // already, and the plan's goals stay as they were.
  EXPECT_EQ(error_of(hold([&](Step, const Asked&) { return revision({goal("office:blocked")}); })),
            "Already reviewed");
  EXPECT_EQ(must(load_coordination(*announcements, plan_id))->goals, goals);
}

TEST(BacklogOffer, IsTakenWholeOrNotAtAll) {
  const InstalledTeam team{"t", "Team", {"lead", "ava"}, "lead"};
  // Each entry breaks one rule of an otherwise valid item. The lengths are one above the limit,
  // such as 161 characters for a title.
  const std::vector<std::function<void(Deliverable&)>> faults{[](auto& item) { item.owner_id = "stranger"; },
                                                              [](auto& item) { item.owner_id = "lead"; },
                                                              [](auto& item) { item.lead_decision = true; },
                                                              [](auto& item) { item.title.resize(161, 'x'); },
                                                              [](auto& item) { item.instructions.resize(1201, 'x'); },
                                                              [](auto& item) { item.value = " "; },
                                                              [](auto& item) { item.acceptance.resize(351, 'x'); }};
  BacklogOffers offers;
  for (const auto& spoil : faults) {
    // Only the second item is spoiled. The first is valid, so finding no items afterwards proves
    // that nothing of a refused offer is kept.
    std::vector items(2, item_for("ava"));
    spoil(items[1]);
    EXPECT_THAT(error_of(check_backlog_offer(offers, team, offer(items))),
                testing::StartsWith("Use participating"));
  }
  EXPECT_FALSE(check_backlog_offer(offers, team, offer(std::vector(91, item_for("ava")))));
  EXPECT_TRUE(offers.items.empty() && offers.led_members.empty());

  // The limit of 90 items is itself allowed, and a code fence around the JSON does no harm.
  must(check_backlog_offer(offers, team, "```json\n" + offer(std::vector(90, item_for("ava"))) + "\n```"));
  // Sam leads a team of one and may own work, while a lead with other members was refused above.
  // His item continues the numbering after the first 90 as item91.
  must(check_backlog_offer(offers, {"s", "Solo", {"sam"}, "sam"}, offer({item_for("sam")})));
  EXPECT_EQ(offers.items.at("item91").owner_id, "sam");
  EXPECT_THAT(offers.led_members, ElementsAre("ava", "lead", "sam"));
}

}  // namespace
}  // namespace tavix::announcements
