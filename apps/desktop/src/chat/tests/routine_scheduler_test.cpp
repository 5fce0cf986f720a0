/*
 * Checks which routines a pass of the scheduler starts and when. pass_after() moves the clock,
 * runs one pass and waits for its turns, so a test reads the outcome from the thread titles, which
 * add up over the passes. The test class is also the update gate, and a failed `gate` holds every
 * routine back.
 */
#include "chat/routine_scheduler.h"

#include "turn_fixture.h"
#include "updates/update_gate.h"

namespace tavix::chat {
namespace {

class Routines : public TurnFixture, updates::UpdateGate {
 protected:
  Result<> require_up_to_date() const override { return gate; }

  void add(std::string name, std::string routine_model = "") {
    must(store->routines().create_routine({.bot_id = bot.id,
                                           .name = std::move(name),
                                           .prompt = "Report",
                                           .model = std::move(routine_model),
                                           .interval_seconds = 3600}));
  }

  // The titles of all routine threads after one more pass.
  std::vector<std::string> pass_after(Duration wait) {
    clock.advance(wait);
    scheduler.run_once();
    // The turns run on workers, so their threads and messages are complete only when these are
    // idle.
    EXPECT_TRUE(workers.wait_until_idle(test::patience));
    // The fixture's own thread has no title and is left out.
    return column("SELECT title FROM threads WHERE title <> '' ORDER BY created_at");
  }

  Result<> gate;
  RoutineScheduler scheduler{*store, turns, *this};
};

TEST_F(Routines, RunWhenDueAndOnlyOnceForAllThatTheyMissed) {
  add("Hourly");
  EXPECT_THAT(pass_after(59min), IsEmpty());

  gate = fail("Update tavix before continuing.");
  EXPECT_THAT(pass_after(5h), IsEmpty());

  gate = {};
  // The routine was due after 1 hour and is now almost 5 hours late, yet runs once. The next run
  // counts from this one: nothing after 59 minutes, the second a minute later.
  EXPECT_THAT(pass_after(5s), ElementsAre("Hourly"));
  EXPECT_THAT(messages(), ElementsAre("Report", "Done"));
  EXPECT_THAT(pass_after(59min), ElementsAre("Hourly"));
  EXPECT_THAT(pass_after(1min), ElementsAre("Hourly", "Hourly"));
}

TEST_F(Routines, OneThatCannotRunHoldsUpNoOther) {
  for (const auto* name : {"First", "Unclaimable", "Disabled", "Garbled"}) add(name);
  add("Modelless", "chatgpt:gone:model");
  add("Last");
  execute("UPDATE routines SET enabled = 0 WHERE name = 'Disabled'");
  execute("UPDATE routines SET next_run_at = 'soon' WHERE name = 'Garbled'");
  // A routine is updated before its turn starts. When that update fails, it must not run, or it
  // would be due again on the next pass.
  execute(
      "CREATE TRIGGER stuck BEFORE UPDATE ON routines WHEN old.name = 'Unclaimable' "
      "BEGIN SELECT RAISE(ABORT, 'no'); END");

  EXPECT_THAT(pass_after(1h), ElementsAre("First", "Last"));
  // "Modelless" was claimed and so has a run time, but its turn could not start and left no titled
  // thread.
  EXPECT_THAT(column("SELECT name FROM routines WHERE last_run_at IS NOT NULL ORDER BY created_at"),
              ElementsAre("First", "Modelless", "Last"));
}

}  // namespace
}  // namespace tavix::chat
