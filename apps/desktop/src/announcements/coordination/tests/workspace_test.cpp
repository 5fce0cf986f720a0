/*
 * Runs against the fixture's announcements and chat store: helpers approve plans and start
 * missions, then load_workspace or the team tools read the result back. WorkspaceViews arranges
 * one scene for the tests of the three views, while the WorkspaceTest cases build their own. Some
 * states are written straight to the tables with SQL, so those statements depend on the schema.
 */
#include "announcements/coordination/workspace.h"

#include <tavix/base/uuid.h>

#include "announcements/coordination/team_tools.h"
#include "announcements/mission/decisions.h"
#include "announcements/store/backlog.h"
#include "announcements/testing/coordination_fixture.h"

namespace tavix::announcements {
namespace {

using json::Object;
using test::error_of;
using test::must;
using testing::ElementsAre;
using testing::SizeIs;

class WorkspaceTest : public CoordinationFixture {
 protected:
  TeamWorkspaceView load(const WorkspaceQuery& query) {
    return must(load_workspace(*announcements, *store, query));
  }

  // Of the lead, Ava and Ben.
  std::vector<std::string> workload() {
    std::vector<std::string> lines;
    // No team is given, so the workload leaves out bots that belong to none, such as loner.
    for (const auto& entry : load({View::Kanban, {}, running_bots}).workload) {
      lines.push_back(std::string(name_of(entry.state)) + (entry.next ? ", then " + entry.next->title : ""));
    }
    // Keeps the first three entries, so the assertions depend on the order in which the bots are
    // listed.
    lines.resize(3);
    return lines;
  }

  // The defaults form a valid request, and insert keeps a key that the changes already hold, so a
  // case overrides just the fields it names. The request ID stays the same within a test unless
  // replaced, which makes a second call a repeat.
  Result<json::Value> create_task(Object changes, const std::string& bot_id) {
    changes.insert({{"requestId", request_id}, {"title", " Write "}, {"instructions", "A post\n"}});
    return tools.team_tools_job(bot_id, "team.create_task", changes);
  }

  const std::string loner = must(store->bots().create_bot({.name = "Loner"})).id;
  const std::string request_id = new_id();
  TeamTools tools{*announcements, *store, *this, notifications, *this};
};

// An approved plan with a mission that asks for a decision and a measurement on record, a draft plan after
// it, and a team review of the first. Each view of the workspace carries only what it shows.
class WorkspaceViews : public WorkspaceTest {
 protected:
  WorkspaceViews() {
    const auto plan_id = approved_plan({task("a", ava)});
    must(mission::request_decision(*announcements, start_mission(plan_id, "a"), {.id = "p"}));
    must(record_manual_measurement(*announcements, plan_id, "g", "7", "Counted"));
    // Made last and therefore listed first: in the tests below, index 0 is this draft and index 1
    // the approved plan.
    draft_plan({task("b", ben)});
    arrange(
        fmt::format("INSERT INTO team_reviews (plan_id, team_id, day, agent, reason) "
                    "VALUES ('{}', 'marketing', '2026-01-15', 'Lead', 'Fine')",
                    plan_id));
  }
};

TEST_F(WorkspaceViews, TheRoundtablesCarryTheMeetingsAndReviewsButNoPlan) {
  const auto roundtables = load({View::Roundtables});
  EXPECT_THAT(roundtables.reviews, SizeIs(1));
  EXPECT_EQ(roundtables.meetings.at(0).state, MeetingState::Draft);
  // Counted by the query behind the meeting list, so the number is there although no plan is
  // loaded.
  EXPECT_EQ(roundtables.meetings.at(1).pending, 1);
  EXPECT_FALSE(roundtables.meetings.at(1).coordination);
}

TEST_F(WorkspaceViews, TheKanbanCarriesTheWorkloadAndTheApprovedPlansTasks) {
  const auto kanban = load({View::Kanban});
  EXPECT_THAT(kanban.workload, SizeIs(team.size()));
  // The draft is loaded for the workload and dropped again before the view is returned.
  EXPECT_FALSE(kanban.meetings.at(0).coordination);
  const auto& plan = kanban.meetings.at(1).coordination.value();
  EXPECT_FALSE(plan.report);
  EXPECT_EQ(plan.tasks.at(0).instructions, "Do a");
  EXPECT_TRUE(plan.tasks.at(0).business_decision);
}

TEST_F(WorkspaceViews, TheMetricsCarryTheMeasurementsButNoInstructions) {
  const auto metrics = load({View::Metrics, "marketing"}).meetings.at(1);
  EXPECT_THAT(metrics.measurements, SizeIs(1));
  // The metrics load the outline, which has the tasks but not their texts.
  EXPECT_EQ(metrics.coordination.value().tasks.at(0).instructions, "");
}

TEST_F(WorkspaceViews, TheIndependentBotsKanbanCarriesThemAloneAndNoTeamsPlan) {
  const auto independent = load({View::Kanban, "independent"});
  EXPECT_THAT(independent.workload, ElementsAre(testing::Field(&WorkloadEntry::id, loner)));
  EXPECT_FALSE(independent.meetings.at(1).coordination);
}

TEST_F(WorkspaceTest, TellsWhatEachBotIsDoingAndWouldDoNext) {
  EXPECT_THAT(workload(), ElementsAre("idle", "idle", "idle"));
  // Task b depends on a, so Ben waits, while Ava could start a or c. The older plan is looked at
  // first, hence a is her next task.
  const auto older = approved_plan({task("a", ava), task("b", ben, 1, {"a"})});
  approved_plan({task("c", ava)});
  EXPECT_THAT(workload(), ElementsAre("idle", "ready, then Title of a", "waiting"));
  // A running task outranks one that can start, but the latter is still named: Ava works on a, and
  // c is next.
  start_mission(older, "a");
  EXPECT_THAT(workload(), ElementsAre("idle", "working, then Title of c", "waiting"));

  // With a and c done, b can start. In the new meeting the lead is the active agent and so works,
  // Ava rises from idle to waiting as a member, and Ben stays at ready, which outranks waiting.
  arrange("UPDATE announcement_tasks SET state = 'ready' WHERE id <> 'b'");
  const auto meeting = announce();
  must(set_coordination_phase(*announcements, meeting.id, Phase::Brainstorm, lead.id));
  EXPECT_THAT(workload(), ElementsAre("working", "waiting", "ready, then Title of b"));

  // An error on the running plans keeps b from starting, so Ben falls back to waiting and has no
  // next task. Ava counts as working because she is in running_bots, whatever her tasks say.
  arrange("UPDATE announcement_coordination SET error = 'Waiting' WHERE state = 'running'");
  running_bots = {ava.id};
  EXPECT_THAT(workload(), ElementsAre("working", "working", "waiting"));
}

TEST_F(WorkspaceTest, ABotSeesItsOwnTeamOnly) {
  std::vector<PlanTask> tasks;
  // Exactly as many tasks as the board holds: 50 fit without truncation, and the one added next
  // goes over the limit.
  for (int i = 0; i < 50; ++i) tasks.push_back(task(std::to_string(i), ava));
  approved_plan(tasks);
  EXPECT_EQ(must(tools.team_tools_job(ben.id, "team.board", {}))["truncated"], false);
  approved_plan({task("newest", ben)});

  const auto board = must(tools.team_tools_job(ben.id, "team.board", {}));
  EXPECT_EQ(board["truncated"], true);
  EXPECT_EQ(board["tasks"].elements().size(), 50);
  EXPECT_EQ(board["tasks"].at(0)["task"], "newest");

  // A second bot without a team. That does not make the two teammates: loner still sees itself
  // alone.
  must(store->bots().create_bot({.name = "Stranger"}));
  EXPECT_EQ(must(tools.team_tools_job(loner, "team.board", {})).dump(),
            R"({"tasks":[],"teamId":null,"truncated":false})");
  EXPECT_EQ(
      must(tools.team_tools_job(loner, "team.status", {})).dump(),
      R"({"agents":[{"id":")" + loner + R"(","name":"Loner","next":null,"state":"idle"}],"teamId":null})");
  EXPECT_EQ(error_of(tools.team_tools_job("x", "team.status", {})), "bot not found: x");
  EXPECT_EQ(error_of(tools.team_tools_job(loner, "team.Status", {})), "Unknown tavix team tool.");
}

TEST_F(WorkspaceTest, ACreatedTaskIsOneDraftHoweverOftenItIsAskedFor) {
  const Object for_the_lead{{"ownerId", lead.id}};
  // The request ID becomes the plan's ID, which ties a repeat to the first call.
  EXPECT_EQ(must(create_task(for_the_lead, ava.id)),
            (Object{{"created", true}, {"planId", request_id}, {"state", "draft"}, {"taskId", "task"}}));
  EXPECT_THAT(shown_notifications(), ElementsAre("Task ready for review"));
  // The title and the instructions are trimmed and joined by a blank line.
  EXPECT_EQ(must(load_announcement(*announcements, request_id)).prompt, "Write\n\nA post");

  // The plan moves on before the repeat, which then reports the current state and neither creates
  // nor notifies again.
  must(approve_plan_on(*announcements, request_id, today()));
  const auto repeat = must(create_task(for_the_lead, ava.id));
  EXPECT_EQ(repeat["created"], false);
  EXPECT_EQ(repeat["state"], "running");
  EXPECT_THAT(shown_notifications(), SizeIs(1));
  // The same ID without the owner is a different request, so it is refused and not taken for a
  // repeat.
  EXPECT_EQ(error_of(create_task({}, ava.id)), "This announcement ID has already been used.");
  EXPECT_EQ(must(create_task({{"requestId", new_id()}}, loner))["created"], true);
}

TEST_F(WorkspaceTest, ABadTaskIsRefusedAndLeavesNothing) {
  const std::string limits = "Provide a title of up to 160 characters and instructions of up to 8192 bytes.";
  // Each case spoils one field of the valid request. The long values are one past the limit: 161
  // characters against 160, and 8193 bytes against 8192.
  const std::vector<std::pair<Object, std::string>> cases{
      {{{"title", 1}}, "Invalid task arguments: invalid type: integer `1`, expected a string"},
      {{{"requestId", "1"}}, "Invalid announcement ID."},
      {{{"title", std::string(161, 'x')}}, limits},
      {{{"instructions", " "}}, limits},
      {{{"instructions", std::string(8193, 'x')}}, limits},
      {{{"ownerId", loner}}, "Choose yourself or a current teammate from team.status."}};
  for (const auto& [changes, error] : cases) EXPECT_EQ(error_of(create_task(changes, ava.id)), error);
  // Two bots without a team are not teammates, so one cannot give the other a task.
  EXPECT_FALSE(create_task({{"ownerId", must(store->bots().create_bot({.name = "Stranger"})).id}}, loner));
  // The arguments are valid here, so the pending update alone refuses the call.
  update_is_pending = true;
  EXPECT_EQ(error_of(create_task({}, ava.id)), "Update");
  EXPECT_THAT(values("SELECT id FROM announcements"), SizeIs(0));
}

}  // namespace
}  // namespace tavix::announcements
