/*
 * Runs approved plans against a real store with scripted turns, a clock moved by hand and an
 * update gate that the tests open and close. A test sets `work` to script what a turn does, starts
 * a plan directly or through the roadmap, and then compares the state texts read from the
 * database. Turns run on other threads, so a test waits with `eventually`, `settle` or the clock's
 * sleepers before it looks.
 */
#include "announcements/coordination/plan_execution.h"
#include "announcements/coordination/roadmap.h"
#include "announcements/mission/decisions.h"
#include "announcements/testing/coordination_fixture.h"
#include "chat_store/messages.h"

namespace tavix::announcements {
namespace {

using test::eventually;
using test::must;
using testing::ElementsAre;
using testing::SizeIs;

// The fixture itself is passed to the execution for two of its collaborators, which is how the
// scripted `work` and the pending update reach it.
class ExecutionTest : public CoordinationFixture {
 protected:
  // Returns while the plan may still be running. `run` also settles, so it suits only plans that
  // can end without further help from the test.
  void start(const std::string& plan_id) { execution.spawn_plan_execution(plan_id, /*scheduled=*/false); }
  void run(const std::string& plan_id) {
    start(plan_id);
    settle();
  }

  // One text per task in position order, such as "ready: Did a" or just "queued". An error hides
  // an output where a row has both.
  std::vector<std::string> tasks() {
    return values(
        "SELECT state || coalesce(': ' || coalesce(error, output), '') FROM announcement_tasks ORDER BY "
        "position");
  }
  // Reads the first row only, so it suits tests with a single plan.
  std::string plan_state() {
    return values("SELECT state || coalesce(': ' || error, '') FROM announcement_coordination").at(0);
  }
  // Keeps a turn going, on its own thread.
  void work_until(FunctionRef<bool()> condition) {
    // A stop also ends the wait, or a turn could hold up the shutdown of the workers.
    EXPECT_TRUE(eventually([&] { return condition() || workers.stopping().stop_requested(); }));
  }

  PlanExecution execution{{*announcements, *store, *this, *this}, workers};
  Roadmap roadmap{*announcements, *store, execution, notifications};
};

// Ava owns a and b, so b stays queued while a runs. Ben's c does not wait for them, and d needs
// both c and b.
TEST_F(ExecutionTest, RunsOwnersSideBySideAndEachOnesTasksInTurn) {
  work = [&](const Turn& turn) {
    if (turn.task_id == "a") {
      // Holding a open until c is ready proves the overlap: one turn at a time for the whole plan
      // would never get there.
      work_until([&] { return tasks()[2] == "ready: Did c"; });
      EXPECT_THAT(tasks(), ElementsAre("running", "queued", "ready: Did c", "queued"));
    }
    return End{true, "Did " + turn.task_id};
  };
  // The prerequisites reach d in the order it lists them, c before b, which is not their order in
  // the plan.
  run(approved_plan({task("a", ava), task("b", ava), task("c", ben), task("d", lead, 1, {"c", "b"})}));

  EXPECT_EQ(plan_state(), "finished");
  const auto last = turns().at(3);
  EXPECT_EQ(last.brief["announcement"], "Plan the launch");
  EXPECT_EQ(last.brief["goal"]["objective"], "Grow");
  EXPECT_EQ(last.brief["prerequisites"].dump(),
            R"([{"output":"Did c","taskId":"c"},{"output":"Did b","taskId":"b"}])");
  EXPECT_FALSE(last.scheduled);
}

// Both tasks belong to Ava, and each turn waits until two have started. Taken one after the other,
// the first would wait in vain.
TEST_F(ExecutionTest, BotsWithoutATeamTakeSeveralTasksAtOnce) {
  const auto plan_id = approved_plan({task("a", ava), task("b", ava)});
  arrange("UPDATE announcement_recipients SET team_id = 'independent'");
  work = [&](const Turn&) {
    work_until([&] { return turns().size() == 2; });
    return End{true, "Done"};
  };
  run(plan_id);
  EXPECT_EQ(plan_state(), "finished");
}

// Each task is named after the way its turn ends, and the expected list below follows the same
// order.
TEST_F(ExecutionTest, StoresHowEachMissionEndedAndBlocksWhatDependsOnAFailure) {
  work = [&](const Turn& turn) -> Result<End> {
    const auto& id = turn.task_id;
    if (id == "refused") return fail("No key");
    if (id == "thrown") throw std::logic_error("a bug");
    if (id == "blank") return End{true, " \n"};
    // These turns end with an empty `End`, so the outcome has to come from what they left in the
    // task's row.
    const std::map<std::string, std::string> left_behind{{"claimed", "dispatching = 1"},
                                                         {"saved", "output = 'Saved'"},
                                                         {"rejected", "decision_id = 'p', decision = 0"}};
    // `at` throws for an id that is not listed, so "first" or "second" would show up as failed,
    // not blocked, if a turn were started for them.
    arrange(fmt::format("UPDATE announcement_tasks SET {} WHERE id = '{}'", left_behind.at(id), id));
    return End{};
  };
  // "second" stands before "first" although it depends on it, so the block has to spread along the
  // chain: claimed is unconfirmed, which blocks first, which blocks second.
  run(approved_plan({task("refused", ava), task("thrown", ava), task("blank", ava), task("claimed", ava),
                     task("saved", ava), task("rejected", ava), task("second", ben, 1, {"first"}),
                     task("first", ben, 1, {"saved", "claimed"})}));

  const std::string incomplete(mission_incomplete);
  const std::string blocked = "blocked: A prerequisite task did not complete.";
  // A refusal and an exception give the task the same general error. The reason itself goes to the
  // mission's thread, as checked below.
  EXPECT_THAT(tasks(), ElementsAre("failed: " + incomplete, "failed: " + incomplete,
                                   "failed: The mission returned no written result.",
                                   "unconfirmed: " + std::string(operation_interrupted), "ready: Saved",
                                   "failed: Business proposal rejected.", blocked, blocked));
  EXPECT_EQ(plan_state(), "finished");
  const auto details = must(store->messages().list_messages(turns().at(0).thread_id));
  EXPECT_EQ(details.at(0).content, "No key");
}

// a and b wait for each other, yet c still gets its turn. Only when nothing more can start are the
// other two blocked and the plan interrupted.
TEST_F(ExecutionTest, InterruptsAPlanThatCannotMove) {
  run(approved_plan({task("a", ava, 1, {"b"}), task("b", ava, 1, {"a"}), task("c", ben)}));
  const std::string stopped = "blocked: Execution stopped before this task.";
  EXPECT_THAT(tasks(), ElementsAre(stopped, stopped, "ready: Did c"));
  EXPECT_EQ(plan_state(), "interrupted: Execution stopped. Saved results are still available.");
}

TEST_F(ExecutionTest, ALostClaimLeavesThePlanHealthy) {
  const auto plan_id = approved_plan({task("a", ava)});
  // Plays a rival that gets there first. The claim fires the trigger, which marks the task failed,
  // and RAISE(IGNORE) then drops the claim, so it changes no row. The trigger's own update does
  // not fire it again, as it does not set 'running'.
  arrange(
      R"(CREATE TRIGGER rival BEFORE UPDATE OF state ON announcement_tasks WHEN NEW.state = 'running' BEGIN
               UPDATE announcement_tasks SET state = 'failed'; SELECT RAISE(IGNORE);
             END)");
  run(plan_id);
  EXPECT_EQ(plan_state(), "finished");
}

// While a waits for its decision, b of the same owner must be able to run. a goes on only after b
// is ready and the proposal is approved.
TEST_F(ExecutionTest, AnOpenDecisionFreesItsOwner) {
  work = [&](const Turn& turn) {
    if (turn.task_id == "a") {
      must(mission::request_decision(*announcements, turn.thread_id, {.id = "p"}));
      must(mission::wait_for_decision(*announcements, turn.thread_id, workers.stopping()));
    }
    return End{true, "Done"};
  };
  start(approved_plan({task("a", ava), task("b", ava)}));
  ASSERT_TRUE(eventually([&] { return tasks()[1] == "ready: Done"; }));
  must(mission::decide(*announcements, "p", true));
  settle();
  EXPECT_EQ(plan_state(), "finished");
}

// As a restart leaves them: one proposal still open, and one rejected while the task was queued.
TEST_F(ExecutionTest, AMissionStartsNoTurnBeforeItsProposalIsApproved) {
  const auto plan_id = approved_plan({task("a", ava), task("b", ava)});
  // Gives the decisions pa and pb. pa has no answer yet, and pb is already rejected.
  arrange(
      fmt::format("UPDATE announcement_tasks SET decision_id = 'p' || id, proposal = '{}', "
                  "decision = iif(id = 'b', 0, NULL)",
                  json::write(mission::Proposal{.id = "p"})));
  start(plan_id);
  // Waiting for b first shows that a had its chance to start and still took no turn.
  ASSERT_TRUE(eventually([&] { return tasks()[1] == "failed: Business proposal rejected."; }));
  EXPECT_THAT(turns(), SizeIs(0));

  must(mission::decide(*announcements, "pa", true));
  settle();
  EXPECT_THAT(tasks(), ElementsAre("ready: Did a", "failed: Business proposal rejected."));
  EXPECT_THAT(turns(), SizeIs(1));
}

TEST_F(ExecutionTest, APendingUpdateHoldsATaskBackAndQuittingSettlesNothing) {
  // The first turn closes the gate again behind itself, so b is held back after a is done.
  work = [&](const Turn&) {
    update_is_pending = true;
    return End{true, "Done"};
  };
  update_is_pending = true;
  start(approved_plan({task("a", ava), task("b", ava)}));
  // The execution now sleeps on the clock, so the absence of turns is a result and not a matter of
  // timing.
  clock.wait_for_sleepers();
  EXPECT_THAT(turns(), SizeIs(0));

  update_is_pending = false;
  // One second is enough for the held task to look at the gate again. The next sleeper is the one
  // that waits with b.
  clock.advance(1s);
  clock.wait_for_sleepers();
  quit();
  // Neither finished nor interrupted: the state stays as it was, and b is still queued after the
  // restart.
  EXPECT_EQ(plan_state(), "running");
  restart();
  EXPECT_THAT(tasks(), ElementsAre("ready: Done", "queued"));
}

// The stop is requested before the turn fails, so the failure is put down to quitting. The task
// stays running and no reason is written to its thread.
TEST_F(ExecutionTest, ATurnThatQuittingRefusedIsNoFailure) {
  work = [&](const Turn&) -> Result<End> {
    workers.request_stop();
    return fail("Quitting");
  };
  run(approved_plan({task("a", ava)}));
  EXPECT_THAT(tasks(), ElementsAre("running"));
  EXPECT_THAT(must(store->messages().list_messages(turns().at(0).thread_id)), SizeIs(0));
}

TEST_F(ExecutionTest, TheRoadmapStartsEachDaysTasksOnceAndPostsTheirDeadlines) {
  const auto notices = [&] {
    return values(
        "SELECT kind || ' ' || task_id FROM announcement_channel WHERE kind <> 'status' ORDER BY 1");
  };
  work = [&](const Turn& turn) {
    // Keeps a open past its first day, until the turn of b has started.
    if (turn.task_id == "a") work_until([&] { return turns().size() == 2; });
    return End{true, "Done"};
  };
  // Days 1, 2 and 4: only a belongs to the first day, so the two passes below may post one notice
  // between them.
  start(approved_plan({task("a", ava), task("b", ben, 2), task("c", ben, 4)}));
  roadmap.run_once();
  roadmap.run_once();
  EXPECT_THAT(notices(), ElementsAre("due a"));

  clock.advance(24h);
  roadmap.run_once();
  settle();
  // Two rows and not three, as the task of day 4 is not entered before its day.
  EXPECT_THAT(tasks(), ElementsAre("ready: Done", "ready: Done"));
  // The turn of b is searched for by its id, because its place in the list is not relied on. It
  // counts as scheduled, since the roadmap started it.
  EXPECT_TRUE(turns().at(turns().at(0).task_id == "b" ? 0 : 1).scheduled);

  update_is_pending = true;
  // Three days after day 2 is day 5, one past the deadline of c. The closed gate keeps c from
  // running, so it is still open when the passes look for overdue work.
  clock.advance(72h);
  roadmap.run_once();
  roadmap.run_once();
  EXPECT_THAT(notices(), testing::Contains("overdue c"));
  clock.wait_for_sleepers();
  update_is_pending = false;
  clock.advance(1s);
  settle();
  // One turn for each task, although the roadmap passed over the plan five times.
  EXPECT_THAT(turns(), SizeIs(3));
  EXPECT_EQ(plan_state(), "finished");
}

TEST_F(ExecutionTest, TheRoadmapDoesNothingUntilAPassFindsTheGateOpen) {
  approved_plan({task("a", ava), task("b", ben, 2)});
  const auto notices = [&] { return values("SELECT kind FROM announcement_channel WHERE kind = 'due'"); };
  update_is_pending = true;
  roadmap.run_daily_roadmap(workers, *this);
  clock.wait_for_sleepers();
  update_is_pending = false;
  // The first pass met a closed gate. Opening it changes nothing by itself: after 59 seconds there
  // is still no notice, and the sixtieth brings the next pass.
  clock.advance(59s);
  clock.wait_for_sleepers();
  EXPECT_THAT(notices(), testing::IsEmpty());

  clock.advance(1s);
  EXPECT_TRUE(eventually([&] { return !notices().empty(); }));
}

TEST_F(ExecutionTest, TheRoadmapHoldsWorkBackWhileItsOwnerHasNoConnection) {
  approved_plan({task("a", ava), task("b", ben, 2)});
  // Points every bot at a model without a connection, so no owner can take a turn.
  execute("UPDATE bots SET model = 'chatgpt:gone'");
  clock.advance(24h);
  roadmap.run_once();
  EXPECT_THAT(shown_notifications(), SizeIs(1));
  EXPECT_THAT(tasks(), ElementsAre("queued"));
  EXPECT_THAT(plan_state(), testing::StartsWith("running: Daily work is waiting."));

  // Even with the plan marked finished, a pass enters the task of day 2. It stays queued like the
  // first, and the user is not notified a second time.
  arrange("UPDATE announcement_coordination SET state = 'finished'");
  roadmap.run_once();
  EXPECT_THAT(shown_notifications(), SizeIs(1));
  EXPECT_THAT(tasks(), ElementsAre("queued", "queued"));

  // With the connection problem gone, the next pass starts both waiting tasks without any other
  // help.
  execute("UPDATE bots SET model = ''");
  roadmap.run_once();
  settle();
  EXPECT_THAT(tasks(), ElementsAre("ready: Did a", "ready: Did b"));
  EXPECT_EQ(plan_state(), "finished");
}

}  // namespace
}  // namespace tavix::announcements
