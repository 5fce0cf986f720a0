/*
 * Creates, toggles, lists and removes routines through the driver's commands, and checks that
 * drafts with bad fields are refused and leave nothing behind. Both tests start from one shared
 * draft, and `with` lays the changed members over it, so a case names only what differs from the
 * draft. What the list command gives afterwards shows whether a change was really kept.
 */
#include "fixture.h"

namespace tavix::test {
namespace {

class Routines : public ChatCommands {
 protected:
  // Padded on purpose of the first test, which expects " Digest " back as "Digest", " Sum up.\n"
  // as "Sum up." and the one-space model as an empty string.
  const json::Object typed{{"botId", bot},
                           {"name", " Digest "},
                           {"prompt", " Sum up.\n"},
                           {"model", " "},
                           {"intervalSeconds", 86'400}};
};

TEST_F(Routines, AreCreatedPausedAndRemoved) {
  auto routine = driver.ok("chat_routine_create", typed);
  // The reply is compared with itself under the expected members, so members that vary from run to
  // run, such as the id, are not pinned.
  EXPECT_EQ(routine, with(routine.members(), {{"name", "Digest"},
                                              {"prompt", "Sum up."},
                                              {"model", ""},
                                              {"enabled", true},
                                              {"lastRunAt", nullptr}}));
  const json::Object which{{"routineId", routine["id"]}};

  for (const bool enabled : {false, true}) {
    driver.ok("chat_routine_set_enabled", with(which, {{"enabled", enabled}}));
    routine.set("enabled", enabled);
    EXPECT_EQ(driver.ok("chat_routines_list"), json::Array({routine}));
  }

  // A routine that is already gone is no error: a second removal answers false, and switching it
  // on answers null.
  EXPECT_EQ(driver.ok("chat_routine_remove", which), true);
  EXPECT_EQ(driver.ok("chat_routine_remove", which), false);
  EXPECT_EQ(driver.ok("chat_routine_set_enabled", with(which, {{"enabled", true}})), nullptr);
}

TEST_F(Routines, AnIncompleteOneIsNotStored) {
  // The first case breaks both the name and the interval and expects the name's error, which fixes
  // the order of the checks.
  const std::pair<json::Object, const char*> cases[] = {
      {{{"name", " "}, {"intervalSeconds", 0}}, "routine name and prompt are required"},
      {{{"prompt", ""}}, "routine name and prompt are required"},
      {{{"intervalSeconds", 0}}, "interval must be at least one second"},
      {{{"botId", "gone"}}, "bot not found: gone"},
  };
  for (const auto& [change, error] : cases)
    EXPECT_EQ(refusal("chat_routine_create", with(typed, change)), error);
  EXPECT_EQ(driver.ok("chat_routines_list"), json::Array());
}

}  // namespace
}  // namespace tavix::test
