// Each state machine of docs/announcements.md, driven through the store's own statements: every move is tried
// from every state, and a move that the state does not allow must leave the row as it was.
#include <functional>
#include <map>
#include <utility>

#include "announcements/coordination/roadmap.h"
#include "announcements/schedulers/metric_monitor.h"
#include "announcements/schedulers/review_outcome.h"
#include "announcements/store/backlog.h"
#include "announcements/store/coordination.h"
#include "announcements/store/recipients.h"
#include "announcements/store/tasks.h"
#include "announcements/testing/coordination_fixture.h"

namespace tavix::announcements {
namespace {

using test::must;

// All tries of a test share one database, so arrange has to rebuild its state from whatever the
// move before it left behind, and has to reset every column that a move of the same table can
// change.
struct State {
  // Serves as the key into Allowed, so it must be unique within a table, while several labels may
  // share one stored value.
  std::string label;
  std::string stored;  // what the row holds in this state, and so after a refused move
  std::function<void()> arrange;
};

struct Move {
  std::string name;
  std::function<void()> make;
};

// From a state's label and a move's name to what the row holds after it. What is missing is refused.
using Allowed = std::map<std::pair<std::string, std::string>, std::string>;

// Stands in for the plan runner as well, so that a roadmap can be given the fixture itself.
class StateMachineTest : public CoordinationFixture, private PlanRuns {
 protected:
  // Arranges each state anew for each move, makes the move and compares what observe reads with
  // the table. Delivery, for example, has 6 states and 7 moves, which makes 42 tries: 11 are
  // listed as allowed and the other 31 must leave the row unchanged.
  void try_every_move(const std::vector<State>& states, const std::vector<Move>& moves,
                      const Allowed& allowed, const std::function<std::string()>& observe) {
    std::size_t used = 0;
    for (const auto& state : states) {
      for (const auto& move : moves) {
        state.arrange();
        // Without this check, an arrange that did not take effect could make a refused move look
        // right. A failure here ends the whole table, since the tries after it would say little.
        ASSERT_EQ(observe(), state.stored) << state.label;
        move.make();
        const auto found = allowed.find({state.label, move.name});
        // Counts the entries that were met. A misspelt label would otherwise just read as a
        // refused move; here it leaves the count short of the table's size.
        used += found != allowed.end();
        EXPECT_EQ(observe(), found == allowed.end() ? state.stored : found->second)
            << move.name << " from " << state.label;
      }
    }
    EXPECT_EQ(used, allowed.size()) << "an allowed move names no state or move of the table";
  }

  // Starts nothing, so a plan that the roadmap releases stays in the state that the roadmap gave
  // it.
  void spawn_plan_execution(std::string, bool) override {}

  std::string yesterday() { return format_date(today() - std::chrono::days{1}); }

  // A restart opens the database anew, so each pass has a roadmap of its own.
  void run_roadmap() { Roadmap(*announcements, *store, *this, notifications).run_once(); }
};

TEST_F(StateMachineTest, Delivery) {
  const auto id = announce().id;
  // The contribution and the error are passed as SQL, either NULL or a quoted text, while the
  // delivery is quoted by the statement. The returned closure copies the views, which is enough
  // because they point at literals.
  const auto set = [&](std::string_view delivery, std::string_view contribution, std::string_view error) {
    return [=, this] {
      // The meeting goes back to coordinating each time, because the restart and the last move of
      // the table change its state too.
      arrange(
          fmt::format("UPDATE announcement_coordination SET state = 'coordinating', error = NULL; "
                      "UPDATE announcement_recipients SET delivery = '{}', contribution = {}, error = {}",
                      delivery, contribution, error));
    };
  };
  // Capturing by value copies the contribution itself, not the reference. The arguments below are
  // temporaries that are gone by the time the move is made.
  const auto settle = [&](Delivery delivery, const Contribution& contribution) {
    return [=, this] { must(settle_delivery(*announcements, id, ava.id, delivery, contribution)); };
  };
  const std::vector<State> states{
      {"queued", "queued", set("queued", "NULL", "NULL")},
      {"sending", "sending", set("sending", "NULL", "NULL")},
      {"delivered", "delivered", set("delivered", "'A note'", "NULL")},
      {"delivered without a note", "delivered", set("delivered", "NULL", "'No note.'")},
      {"not sent", "not_sent", set("not_sent", "NULL", "'Closed.'")},
      {"unconfirmed", "unconfirmed", set("unconfirmed", "NULL", "'Closed.'")},
  };
  const std::vector<Move> moves{
      {"claim", [&] { must(claim_delivery(*announcements, id, ava.id)); }},
      {"deliver", settle(Delivery::Delivered, Contribution::ready("A note"))},
      {"deliver a failure", settle(Delivery::Delivered, Contribution::failed("No note."))},
      {"give up unsent", settle(Delivery::NotSent, Contribution::failed("Not sent."))},
      {"give up unconfirmed", settle(Delivery::Unconfirmed, Contribution::failed("Unknown."))},
      {"restart", [&] { restart(); }},
      {"take the meeting up again",
       [&] {
         // The meeting was arranged as coordinating, and reset_meeting does nothing from there, as
         // the Coordination table shows. It is therefore interrupted first, so that the
         // recipients' rows are what is being tested.
         arrange("UPDATE announcement_coordination SET state = 'interrupted'");
         must(reset_meeting(*announcements, id));
       }},
  };
  // A restart separates a message that was not yet claimed, which is not_sent, from one already
  // claimed, which may have gone out and is unconfirmed. Taking the meeting up again queues
  // whoever has no note; a delivered note is kept, so that pair is missing here.
  const Allowed allowed{
      {{"queued", "claim"}, "sending"},
      {{"sending", "deliver"}, "delivered"},
      {{"sending", "deliver a failure"}, "delivered"},
      {{"sending", "give up unsent"}, "not_sent"},
      {{"sending", "give up unconfirmed"}, "unconfirmed"},
      {{"queued", "restart"}, "not_sent"},
      {{"sending", "restart"}, "unconfirmed"},
      {{"sending", "take the meeting up again"}, "queued"},
      {{"delivered without a note", "take the meeting up again"}, "queued"},
      {{"not sent", "take the meeting up again"}, "queued"},
      {{"unconfirmed", "take the meeting up again"}, "queued"},
  };
  try_every_move(states, moves, allowed, [&] {
    return values(fmt::format("SELECT delivery FROM announcement_recipients WHERE bot_id = '{}'", ava.id))
        .at(0);
  });
}

TEST_F(StateMachineTest, PhaseMovesFreelyOnlyWhileCoordinating) {
  const auto id = announce().id;
  std::vector<State> states;
  for (const auto state : {"coordinating", "draft", "running", "finished", "failed", "interrupted"}) {
    for (const auto& [phase, name] : enum_names(Phase{})) {
      // What is stored is the phase alone, since that is what observe reads; the coordination
      // state appears only in the label. A refused move thus has to leave the phase as arranged.
      states.push_back(
          {fmt::format("{} in {}", name, state), std::string(name), [=, this, name = name] {
             arrange(
                 fmt::format("UPDATE announcement_coordination SET state = '{}', phase = '{}'", state, name));
           }});
    }
  }
  std::vector<Move> moves;
  Allowed allowed;
  for (const auto& [phase, name] : enum_names(Phase{})) {
    moves.push_back({std::string(name), [&, phase = phase] {
                       // The phase is copied because the loop variable is gone when the move is
                       // made; the id outlives the table and may be referred to.
                       must(set_coordination_phase(*announcements, id, phase, ben.id));
                     }});
    for (const auto& [from, from_name] : enum_names(Phase{})) {
      // Lists each pair of phases, a phase to itself included. Backward moves are therefore
      // allowed as well, and the entries number the square of the phases, each of which is met
      // once.
      allowed[{fmt::format("{} in coordinating", from_name), std::string(name)}] = name;
    }
  }
  try_every_move(states, moves, allowed,
                 [&] { return values("SELECT phase FROM announcement_coordination").at(0); });
}

TEST_F(StateMachineTest, Task) {
  const auto plan_id = approved_plan({task("a", ava)});
  const auto set = [&](std::string_view columns) {
    return [=, this] {
      // The columns that moves may write are cleared first, and the state's own values follow. A
      // column may thus appear twice, as in error = NULL, ..., error = 'Broke.'; SQLite then uses
      // the last assignment, so the placeholder has to stay at the end.
      arrange(
          fmt::format("UPDATE announcement_coordination SET state = 'running'; "
                      "UPDATE announcement_tasks SET checkpoint = NULL, dispatching = 0, decision_id = NULL, "
                      "decision = NULL, output = NULL, error = NULL, {}",
                      columns));
    };
  };
  // Output and error text are the same "Said" for every outcome; the table below looks at the
  // state alone.
  const auto settle = [&](TaskState state) {
    return [=, this] { must(settle_task(announcements->database(), plan_id, "a", state, "Said")); };
  };
  // Four of these store the same "running" and differ in the other columns, which decide where a
  // restart or a settlement leads. The checkpoint 'null' is a text of four letters, not an SQL
  // NULL, so such a task does have a checkpoint.
  const std::vector<State> states{
      {"queued", "queued", set("state = 'queued'")},
      {"running", "running", set("state = 'running', checkpoint = 'null'")},
      {"running in a tool", "running", set("state = 'running', checkpoint = 'null', dispatching = 1")},
      {"running with its output", "running", set("state = 'running', output = 'Done'")},
      {"running with a refused proposal", "running",
       set("state = 'running', checkpoint = 'null', decision_id = 'p', decision = 0")},
      {"ready", "ready", set("state = 'ready', output = 'Done'")},
      {"failed", "failed", set("state = 'failed', error = 'Broke.'")},
      {"blocked", "blocked", set("state = 'blocked', error = 'Blocked.'")},
      {"unconfirmed", "unconfirmed", set("state = 'unconfirmed', error = 'Unknown.'")},
  };
  const std::vector<Move> moves{
      {"claim", [&] { must(claim_task(announcements->database(), plan_id, "a")); }},
      {"block", [&] { must(block_task(announcements->database(), plan_id, "a")); }},
      {"settle ready", settle(TaskState::Ready)},
      {"settle failed", settle(TaskState::Failed)},
      {"settle unconfirmed", settle(TaskState::Unconfirmed)},
      {"interrupt the plan", [&] { must(interrupt_plan(*announcements, plan_id)); }},
      {"restart", [&] { restart(); }},
  };
  // A restart reads those columns: with a checkpoint alone the task is queued again, inside a tool
  // its effect is unknown, a saved output makes it ready, and a refused proposal makes it fail.
  Allowed allowed{
      {{"queued", "claim"}, "running"},
      {{"queued", "block"}, "blocked"},
      {{"queued", "interrupt the plan"}, "blocked"},
      {{"running", "restart"}, "queued"},
      {{"running in a tool", "restart"}, "unconfirmed"},
      {{"running with its output", "restart"}, "ready"},
      {{"running with a refused proposal", "restart"}, "failed"},
  };
  for (const auto* running :
       {"running", "running in a tool", "running with its output", "running with a refused proposal"}) {
    // Interrupting does not look at what was saved: even a task with its output becomes
    // unconfirmed, where a restart would have made it ready.
    allowed[{running, "interrupt the plan"}] = "unconfirmed";
    allowed[{running, "settle ready"}] = "ready";
    allowed[{running, "settle failed"}] = "failed";
    allowed[{running, "settle unconfirmed"}] = "unconfirmed";
  }
  // What the mission stored itself comes first: a claimed tool, then a saved output.
  for (const auto* move : {"settle ready", "settle failed", "settle unconfirmed"}) {
    // Replaces entries that the loop above has written, so this loop has to come second. For
    // example, "settle ready" inside a tool gives unconfirmed, and "settle failed" with a saved
    // output gives ready.
    allowed[{"running in a tool", move}] = "unconfirmed";
    allowed[{"running with its output", move}] = "ready";
  }
  try_every_move(states, moves, allowed,
                 [&] { return values("SELECT state FROM announcement_tasks").at(0); });
}

TEST_F(StateMachineTest, Coordination) {
  const auto id = approved_plan({task("a", ava), task("b", ava, 2)});
  // Read before any move is tried, since releasing the day's work takes tasks out of the backlog.
  // Each arrange puts this copy back.
  const auto backlog = values("SELECT backlog FROM announcement_coordination").at(0);
  const Plan plan{"The report", {}, {task("a", ava)}};
  // A plan that was approved yesterday has the backlog's day-2 task due today.
  const auto set = [&](std::string_view state, bool approved, bool reported) {
    return [=, this] {
      // Undoes the moves in order: a released task b is removed, a is ready again, and the row
      // that "no meeting yet" deletes is inserted if it is missing. The last update then finds a
      // row in every case and sets the columns that tell the states apart.
      arrange(fmt::format(
          "DELETE FROM announcement_tasks WHERE id <> 'a'; UPDATE announcement_tasks SET state = 'ready'; "
          "INSERT OR IGNORE INTO announcement_coordination (announcement_id, state) VALUES ('{}', 'draft'); "
          "UPDATE announcement_coordination SET state = '{}', approved_on = {}, report = {}, backlog = '{}', "
          "error = NULL",
          id, state, approved ? fmt::format("'{}'", yesterday()) : "NULL", reported ? "'The report'" : "NULL",
          backlog));
    };
  };
  // The two interrupted states store the same word and differ in the approval date and the report.
  // That is what lets the first be opened again as a meeting while the second is refused.
  const std::vector<State> states{
      {"no meeting yet", "none", [&] { arrange("DELETE FROM announcement_coordination"); }},
      {"coordinating", "coordinating", set("coordinating", false, false)},
      {"draft", "draft", set("draft", false, true)},
      {"running", "running", set("running", true, true)},
      {"finished", "finished", set("finished", true, true)},
      {"failed", "failed", set("failed", false, false)},
      {"interrupted meeting", "interrupted", set("interrupted", false, false)},
      {"interrupted plan", "interrupted", set("interrupted", true, true)},
  };
  // Every call is made from every state, including those in which the program would have no reason
  // to make it, so the condition has to be in the statements themselves.
  const std::vector<Move> moves{
      {"open the meeting", [&] { must(reopen_coordination(*announcements, id)); }},
      {"decide on tasks", [&] { must(finish_coordination(*announcements, id, plan)); }},
      {"decide on nothing",
       [&] { must(finish_coordination(*announcements, id, {"Nothing to do", {}, {}})); }},
      {"fail", [&] { must(fail_coordination(*announcements, id, "Broke.")); }},
      {"approve", [&] { must(approve_plan_on(*announcements, id, today())); }},
      {"finish the plan", [&] { must(finish_plan(announcements->database(), id)); }},
      {"interrupt the plan", [&] { must(interrupt_plan(*announcements, id)); }},
      {"restart", [&] { restart(); }},
      {"take a review's meeting up again", [&] { must(reset_meeting(*announcements, id)); }},
      {"release the day's work", [&] { run_roadmap(); }},
  };
  // A plan without tasks is finished at once, with nothing to approve. A restart finishes a
  // running plan here because its one task is already ready. The day's work is released from
  // finished alone; an interrupted plan stays as it is although its day-2 task is due.
  const Allowed allowed{
      {{"no meeting yet", "open the meeting"}, "coordinating"},
      {{"interrupted meeting", "open the meeting"}, "coordinating"},
      {{"coordinating", "decide on tasks"}, "draft"},
      {{"coordinating", "decide on nothing"}, "finished"},
      {{"coordinating", "fail"}, "failed"},
      {{"draft", "approve"}, "running"},
      {{"running", "finish the plan"}, "finished"},
      {{"running", "interrupt the plan"}, "interrupted"},
      {{"coordinating", "restart"}, "interrupted"},
      {{"running", "restart"}, "finished"},
      {{"failed", "take a review's meeting up again"}, "coordinating"},
      {{"interrupted meeting", "take a review's meeting up again"}, "coordinating"},
      // The statement trusts its caller to name a review's meeting.
      {{"interrupted plan", "take a review's meeting up again"}, "coordinating"},
      {{"finished", "release the day's work"}, "running"},
  };
  try_every_move(states, moves, allowed, [&] {
    const auto state = values("SELECT state FROM announcement_coordination");
    // A deleted row is reported as "none", so that a move which wrongly creates one shows up as a
    // change.
    return state.empty() ? std::string("none") : state.at(0);
  });
}

TEST_F(StateMachineTest, DailyCheckOfAGoal) {
  const auto plan_id = approved_plan({task("a", ava)});
  const auto goal = must(load_coordination(*announcements, plan_id))->goals.at(0);
  // The two differ in their last field, the day being checked. An outcome must reach the row of
  // its own day only: yesterday's measurement arriving while today's check runs changes nothing.
  const DueGoal due_today{plan_id, goal, format_date(today()), today()};
  const DueGoal due_yesterday{plan_id, goal, format_date(today()), today() - std::chrono::days{1}};
  // An hour ahead of the fixture's clock, so the wait is not over during the test; 0 is long past
  // and means that it is.
  const auto later = unix_seconds(clock.now() + 1h);
  const auto set = [&](std::string_view state, const std::string& day, std::int64_t retry_after) {
    return [=, this] {
      // Measurements are deleted along with the monitor's row, so that one recorded by an earlier
      // try has no influence on the next.
      arrange(
          fmt::format("DELETE FROM announcement_measurements; DELETE FROM announcement_monitor; "
                      "INSERT INTO announcement_monitor "
                      "VALUES ('{}', 'g', '{}', '{}', '', {})",
                      plan_id, day, state, retry_after));
    };
  };
  std::vector<State> states{
      {"not checked", "none",
       [&] { arrange("DELETE FROM announcement_measurements; DELETE FROM announcement_monitor"); }},
      {"checking", "checking", set("checking", format_date(today()), 0)},
      {"measured", "measured", set("measured", format_date(today()), 0)},
      {"yesterday's check", "checking yesterday", set("checking", yesterday(), 0)},
      {"measured yesterday", "measured yesterday", set("measured", yesterday(), later)},
  };
  // Each waiting state comes in two forms, still waiting and due, with the same stored value. With
  // the five above this makes 15 states.
  for (const auto* waiting : {"retry", "source", "owner", "connection", "unverified"}) {
    states.push_back({waiting, waiting, set(waiting, format_date(today()), later)});
    states.push_back({fmt::format("{} due", waiting), waiting, set(waiting, format_date(today()), 0)});
  }
  const std::vector<Move> moves{
      {"pass", [&] { must(claim_due_goals(*announcements, /*new_server=*/false)); }},
      {"pass after a server connected", [&] { must(claim_due_goals(*announcements, /*new_server=*/true)); }},
      {"measure", [&] { must(record_outcome(*announcements, due_today, Measurement{"32", "Leads: 32"})); }},
      {"miss the source",
       [&] { must(record_outcome(*announcements, due_today, std::unexpected(Obstacle::Source))); }},
      {"measure yesterday's",
       [&] { must(record_outcome(*announcements, due_yesterday, Measurement{"32", "Leads: 32"})); }},
      {"restart", [&] { restart(); }},
  };
  // Among the states still waiting, a newly connected server cuts short "source" alone. A restart
  // turns a check into a retry but keeps its day, hence "retry yesterday".
  Allowed allowed{
      {{"checking", "measure"}, "measured"},
      {{"checking", "miss the source"}, "source"},
      {{"yesterday's check", "measure yesterday's"}, "measured yesterday"},
      {{"checking", "restart"}, "retry"},
      {{"yesterday's check", "restart"}, "retry yesterday"},
      {{"source", "pass after a server connected"}, "checking"},
  };
  for (const auto* pass : {"pass", "pass after a server connected"}) {
    // Today's "checking" and "measured" are not in this list, so a goal in hand or already
    // measured is not claimed a second time that day.
    for (const auto* due : {"not checked", "yesterday's check", "measured yesterday", "retry due",
                            "source due", "owner due", "connection due", "unverified due"}) {
      allowed[{due, pass}] = "checking";
    }
  }
  try_every_move(states, moves, allowed, [&] {
    // Any day other than today reads as yesterday, which suffices because the table stores just
    // these two. Without the suffix, a move that changed the day but not the state would go
    // unnoticed.
    const auto state = values(fmt::format(
        "SELECT state || iif(day = '{}', '', ' yesterday') FROM announcement_monitor", format_date(today())));
    return state.empty() ? std::string("none") : state.at(0);
  });
}

// The daily check watches the goals of a plan that was approved: one still in its meeting, waiting for
// approval or failed has nothing to measure, whatever its dates say.
TEST_F(StateMachineTest, DailyCheckOnlyOfAnApprovedPlan) {
  const auto plan_id = approved_plan({task("a", ava)});
  const std::map<std::string, bool> watched{
      {"coordinating", false}, {"draft", false},   {"failed", false},
      {"running", true},       {"finished", true}, {"interrupted", true},
  };
  for (const auto& [state, checked] : watched) {
    // Clears the claim of the round before, which would otherwise keep the goal from being claimed
    // again today. The state is the one column changed, so the approval date stays in place even
    // for a draft.
    arrange(
        fmt::format("DELETE FROM announcement_measurements; DELETE FROM announcement_monitor; "
                    "UPDATE announcement_coordination SET state = '{}' WHERE announcement_id = '{}'",
                    state, plan_id));
    const auto claimed = must(claim_due_goals(*announcements, /*new_server=*/false));
    // Checks both sides of a claim: the goal that is handed back and, below, the row that marks it
    // as being checked. A plan that is not watched must leave no row at all.
    EXPECT_EQ(claimed.size(), checked ? 1U : 0U) << state;
    EXPECT_EQ(values("SELECT state FROM announcement_monitor"),
              checked ? std::vector<std::string>{"checking"} : std::vector<std::string>{})
        << state;
  }
}

}  // namespace
}  // namespace tavix::announcements
