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

  for (const auto& id : {unmarked_group.ids.at(0), live.ids.at(0)}) {
    must(run({.program = "kill", .arguments = {"-KILL", id}}));
  }
}

// Runs a command of the batch to its end, and gives the ids that it printed, one a line.
std::vector<std::string> run_in(CommandBatch& batch, const std::string& script) {
  const auto output =
      must(run({.program = "sh", .arguments = {"-c", script}, .batch = &batch}, {.spare_descendants = true}));
  EXPECT_TRUE(output.succeeded()) << output.errors;
  std::vector<std::string> ids;
  for (const auto line : text::split(text::trim(output.output), "\n")) ids.emplace_back(line);
  return ids;
}

std::string parent_of(const std::string& id) {
  const auto status = must(read_file(Path("/proc") / id / "stat", 4096));
  return std::string(text::split_whitespace(std::string_view(status).substr(status.rfind(')') + 1)).at(1));
}

// What a batch's commands leave is found by their group, their session and their record, also once it
// cleared its environment: the mark alone does not tell.
TEST(CommandLedger, EndsWhatABatchLeftAndOnlyThat) {
  const test::TempFolder folder;
  const auto ledger = must(CommandLedger::open(folder.path()));
  const auto batch = ledger->batch();
  const auto other = ledger->batch();
  // Alone in the group of a command that has ended, without the mark.
  const auto in_group = run_in(*batch, "env -i /bin/sleep 600 >/dev/null 2>&1 & echo $!");
  // Left the group, without the mark, and renamed itself.
  const auto own_group = run_in(
      *batch,
      "env -i /usr/bin/perl -e 'setpgrp(0, 0); $0 = \"renamed\"; sleep 600' >/dev/null 2>&1 & echo $!");
  const auto of_other = run_in(*other, "sleep 600 >/dev/null 2>&1 & echo $!");
  ASSERT_EQ(in_group.size(), 1);
  ASSERT_EQ(own_group.size(), 1);
  ASSERT_TRUE(is_running(in_group[0]) && is_running(own_group[0]) && is_running(of_other.at(0)));

  batch->end_all();
  EXPECT_TRUE(test::eventually([&] { return !is_running(in_group[0]) && !is_running(own_group[0]); }, 2s));
  EXPECT_TRUE(is_running(of_other[0])) << "another batch keeps its processes";
  ledger->end_all();
  EXPECT_TRUE(test::eventually([&] { return !is_running(of_other[0]); }, 2s));
}

// What leaves the session of a command that then ends at once, and clears its environment, is found as
// well: a server started so, and a daemon that forks twice and renames itself.
TEST(CommandLedger, EndsWhatLeftTheSessionOfACommandThatEndedAtOnce) {
  const test::TempFolder folder;
  const auto ledger = must(CommandLedger::open(folder.path()));
  const auto batch = ledger->batch();
  const auto server = run_in(*batch, "env -i setsid /bin/sleep 600 >/dev/null 2>&1 & echo $!");
  const auto daemon =
      run_in(*batch,
             "exec env -i /usr/bin/perl -e 'use POSIX; fork and exit; POSIX::setsid(); fork and "
             "exit; $0 = \"renamed\"; print \"$$\\n\"; close STDOUT; close STDERR; sleep 600'");
  ASSERT_TRUE(is_running(server.at(0)) && is_running(daemon.at(0)));

  batch->end_all();
  EXPECT_TRUE(test::eventually([&] { return !is_running(server[0]) && !is_running(daemon[0]); }, 2s));
}

// While a command runs, whatever it starts stays its descendant, even one whose parent ends and that left
// its session and cleared its environment; ending the command ends it, and nothing of the rest of the batch.
TEST(CommandLedger, EndingACommandEndsAllThatItStarted) {
  const test::TempFolder folder;
  const auto ledger = must(CommandLedger::open(folder.path()));
  const auto batch = ledger->batch();
  const auto earlier = run_in(*batch, "sleep 600 >/dev/null 2>&1 & echo $!");
  auto command = must(Child::start(
      {.program = "sh",
       .arguments = {"-c", "(setsid env -i /bin/sleep 600 >/dev/null 2>&1 & echo $!); exec sleep 600"},
       .batch = batch.get()}));
  const auto escaped = must(LineReader(command.output(), 100).next(Wait::at_most(test::patience))).value();
  ASSERT_TRUE(test::eventually([&] { return parent_of(escaped) == std::to_string(command.id()); }, 2s))
      << "the leader adopts what its descendants leave";

  batch->end_command(command.id());
  EXPECT_TRUE(test::eventually([&] { return !is_running(escaped); }, 2s));
  EXPECT_EQ(must(command.wait(Wait::at_most(2s))), 128 + SIGKILL);
  EXPECT_TRUE(is_running(earlier.at(0))) << "a command ends alone";
}

// A long build starts and ends many thousands of processes: the record forgets those that are gone, in memory
// and in its file, and keeps what the clean-up after a kill needs of those that live.
TEST(CommandLedger, ForgetsWhatHasEndedAndKeepsWhatLives) {
  const test::TempFolder folder;
  const auto ledger = must(CommandLedger::open(folder.path()));
  const auto batch = ledger->batch();
  const std::string script =
      "env -i /bin/sleep 600 >/dev/null 2>&1 & echo $!; "
      "for round in $(seq 12); do for i in $(seq 20); do sleep 0.3 & done; sleep 0.4; done; "
      "echo built; exec sleep 600";
  auto command = must(Child::start({.program = "sh", .arguments = {"-c", script}, .batch = batch.get()}));
  LineReader lines(command.output(), 100);
  const auto lives = must(lines.next(Wait::at_most(test::patience))).value();
  EXPECT_EQ(must(lines.next(Wait::at_most(test::patience))), "built");
  const auto record = [&] {
    return must(read_file(std::filesystem::directory_iterator(folder.path())->path(), 1 << 20));
  };
  EXPECT_LT(std::ranges::count(record(), '\n'), 100) << "of some 250 processes that have ended";
  EXPECT_THAT(record(), testing::HasSubstr(fmt::format("\nleft 1 {} ", lives)));

  batch->end_command(command.id());
  EXPECT_TRUE(test::eventually([&] { return !is_running(lives); }, 2s));
  EXPECT_EQ(must(command.wait(Wait::at_most(2s))), 128 + SIGKILL);
}

// A run's record as its program's kill would leave it, but with the lock free: as a copy has it, or a
// restored backup.
std::string unlocked_copy(const Path& folder, bool owner_ended) {
  auto record = must(read_file(std::filesystem::directory_iterator(folder)->path(), 1 << 20));
  if (!owner_ended) return record;
  // The owner's start time, which no process of this boot has.
  const auto owner_end = record.find('\n');
  return record.substr(0, record.rfind(' ', owner_end)) + " 1" + record.substr(owner_end);
}

// A record is ended only in the folder that it was made in, once its program has ended, whatever was copied.
TEST(CommandLedger, EndsOnlyTheRunsOfItsOwnFolderThatEnded) {
  const test::TempFolder original;
  const test::TempFolder copy;
  const auto commands = original / "commands";
  const auto ledger = must(CommandLedger::open(commands));
  const auto left = run_in(*ledger->batch(), "env -i /bin/sleep 600 >/dev/null 2>&1 & echo $!");
  ASSERT_TRUE(is_running(left.at(0)));
  must(create_private_folders(copy / "commands"));
  must(replace_file(copy / "commands" / Uuid::random().to_string(), unlocked_copy(commands, true)));
  const auto alive = commands / Uuid::random().to_string();
  must(replace_file(alive, unlocked_copy(commands, false)));

  must(CommandLedger::open(copy / "commands"));
  EXPECT_TRUE(is_running(left[0])) << "a copy's record names another folder's processes";
  must(CommandLedger::open(commands));
  EXPECT_TRUE(is_running(left[0])) << "the program that owns the record still runs";
  EXPECT_TRUE(std::filesystem::exists(alive));

  must(replace_file(alive, unlocked_copy(commands, true)));
  must(CommandLedger::open(commands));
  EXPECT_TRUE(test::eventually([&] { return !is_running(left[0]); }, 2s));
  EXPECT_FALSE(std::filesystem::exists(alive));
}

// A backup restored in place of the folder after its program was killed is a new folder in the same place:
// its start ends what the killed run left, which nothing else would end any more.
TEST(CommandLedger, EndsTheRunsOfABackupRestoredInItsPlace) {
  const test::TempFolder data;
  const auto commands = data / "commands";
  const auto ledger = must(CommandLedger::open(commands));
  const auto left = run_in(*ledger->batch(), "env -i /bin/sleep 600 >/dev/null 2>&1 & echo $!");
  const auto backup = unlocked_copy(commands, true);
  std::filesystem::remove_all(commands);
  must(create_private_folders(commands));
  must(replace_file(commands / Uuid::random().to_string(), backup));

  must(CommandLedger::open(commands));
  EXPECT_TRUE(test::eventually([&] { return !is_running(left.at(0)); }, 2s));
}

}  // namespace
}  // namespace tavix::os
