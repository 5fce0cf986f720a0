#include <tavix/base/text.h>
#include <tavix/base/uuid.h>
#include <tavix/os/command_ledger.h>
#include <tavix/os/files.h>
#include <tavix/os/process.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/processes.h>
#include <tavix/testing/testing.h>

namespace tavix::os {
namespace {

using test::is_running;
using test::must;

// Processes that a script leaves running when it ends, one id a line, in a group that its shell led.
struct Left {
  int group = 0;
  std::vector<std::string> ids;
};

Left leave_running(const std::string& script, std::optional<std::string> mark) {
  auto environment = current_environment();
  if (mark) environment.insert_or_assign(std::string(CommandLedger::variable), *mark);
  auto child = must(Child::start({.program = "sh", .arguments = {"-c", script}, .environment = environment}));
  child.spare_descendants();
  Left left{.group = child.id()};
  LineReader lines(child.output(), 100);
  while (auto line = must(lines.next(Wait::at_most(test::patience)))) left.ids.push_back(*line);
  must(child.wait());
  return left;
}

bool any_running(const std::vector<std::string>& ids) {
  return std::ranges::any_of(ids, [](const std::string& id) { return is_running(id); });
}

TEST(CommandLedger, EndsWhatAKilledRunLeftAndNothingElse) {
  const test::TempFolder folder;
  const auto killed_run = Uuid::random().to_string();
  const auto live_run = Uuid::random().to_string();
  // Without the mark, the one that cleared its environment is still found through its group.
  const auto killed = leave_running(
      "sleep 600 >/dev/null & echo $!; env -i /bin/sleep 600 >/dev/null & echo $!; "
      "setsid sleep 600 >/dev/null & echo $!",
      killed_run);
  const auto unmarked_group = leave_running("sleep 600 >/dev/null & echo $!", std::nullopt);
  const auto live = leave_running("sleep 600 >/dev/null & echo $!", live_run);
  must(replace_file(folder / killed_run, fmt::format("{}\n{}\n", killed.group, unmarked_group.group)));
  const auto held = must(open_for_append(folder / live_run));
  must(lock_exclusively(held));
  ASSERT_EQ(killed.ids.size(), 3);
  ASSERT_TRUE(any_running(killed.ids));

  const auto ledger = must(CommandLedger::open(folder.path()));
  EXPECT_TRUE(test::eventually([&] { return !any_running(killed.ids); }, 2s));
  EXPECT_FALSE(std::filesystem::exists(folder / killed_run));
  EXPECT_TRUE(is_running(unmarked_group.ids.at(0))) << "a group without a marked process is not ours";
  EXPECT_TRUE(is_running(live.ids.at(0))) << "a run that still holds its record is left alone";

  // What this run's commands leave ends with it.
  auto own = must(Child::start(
      {.program = "sh", .arguments = {"-c", "sleep 600 >/dev/null & echo $!"}, .ledger = ledger.get()}));
  own.spare_descendants();
  const auto own_id = must(LineReader(own.output(), 100).next(Wait::at_most(test::patience))).value();
  must(own.wait());
  ASSERT_TRUE(is_running(own_id));
  ledger->end_all();
  EXPECT_TRUE(test::eventually([&] { return !is_running(own_id); }, 2s));

  for (const auto& id : {unmarked_group.ids.at(0), live.ids.at(0)}) {
    must(run({.program = "kill", .arguments = {"-KILL", id}}));
  }
}

}  // namespace
}  // namespace tavix::os
