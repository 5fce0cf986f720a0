#include <cstdlib>

#include <sys/stat.h>

#include <tavix/base/text.h>
#include <tavix/base/uuid.h>
#include <tavix/os/command_ledger.h>
#include <tavix/os/files.h>
#include <tavix/os/process.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/processes.h>
#include <tavix/testing/testing.h>

#include "command_groups.h"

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

// Where no control group can be had, the commands are kept on the record alone.
constexpr LedgerOptions on_record{.groups = false};

// The behaviours that hold whichever way the commands are kept: in control groups (true) or on the record.
class EitherWay : public testing::TestWithParam<bool> {
 protected:
  std::unique_ptr<CommandLedger> open(const Path& folder) {
    auto ledger = must(CommandLedger::open(folder, {.groups = GetParam()}));
    if (GetParam() && !ledger->keeps_groups()) {
      ADD_FAILURE() << "no control group for the commands: " << ledger->way();
    }
    return ledger;
  }
};

INSTANTIATE_TEST_SUITE_P(CommandLedger, EitherWay, testing::Bool(),
                         [](const auto& way) { return way.param ? "InGroups" : "OnTheRecord"; });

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

  const auto ledger = must(CommandLedger::open(folder.path(), on_record));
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
TEST_P(EitherWay, EndsWhatABatchLeftAndOnlyThat) {
  const test::TempFolder folder;
  const auto ledger = open(folder.path());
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
TEST_P(EitherWay, EndsWhatLeftTheSessionOfACommandThatEndedAtOnce) {
  const test::TempFolder folder;
  const auto ledger = open(folder.path());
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
TEST_P(EitherWay, EndingACommandEndsAllThatItStarted) {
  const test::TempFolder folder;
  const auto ledger = open(folder.path());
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
  const auto ledger = must(CommandLedger::open(folder.path(), on_record));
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
// The owner's end is written into the record, which a run with groups would not take for its group's name.
TEST(CommandLedger, EndsOnlyTheRunsOfItsOwnFolderThatEnded) {
  const test::TempFolder original;
  const test::TempFolder copy;
  const auto commands = original / "commands";
  const auto ledger = must(CommandLedger::open(commands, on_record));
  const auto left = run_in(*ledger->batch(), "env -i /bin/sleep 600 >/dev/null 2>&1 & echo $!");
  ASSERT_TRUE(is_running(left.at(0)));
  must(create_private_folders(copy / "commands"));
  must(replace_file(copy / "commands" / Uuid::random().to_string(), unlocked_copy(commands, true)));
  const auto alive = commands / Uuid::random().to_string();
  must(replace_file(alive, unlocked_copy(commands, false)));

  must(CommandLedger::open(copy / "commands", on_record));
  EXPECT_TRUE(is_running(left[0])) << "a copy's record names another folder's processes";
  must(CommandLedger::open(commands, on_record));
  EXPECT_TRUE(is_running(left[0])) << "the program that owns the record still runs";
  EXPECT_TRUE(std::filesystem::exists(alive));

  must(replace_file(alive, unlocked_copy(commands, true)));
  must(CommandLedger::open(commands, on_record));
  EXPECT_TRUE(test::eventually([&] { return !is_running(left[0]); }, 2s));
  EXPECT_FALSE(std::filesystem::exists(alive));
}

// A backup restored in place of the folder after its program was killed is a new folder in the same place:
// its start ends what the killed run left, which nothing else would end any more.
TEST(CommandLedger, EndsTheRunsOfABackupRestoredInItsPlace) {
  const test::TempFolder data;
  const auto commands = data / "commands";
  const auto ledger = must(CommandLedger::open(commands, on_record));
  const auto left = run_in(*ledger->batch(), "env -i /bin/sleep 600 >/dev/null 2>&1 & echo $!");
  const auto backup = unlocked_copy(commands, true);
  std::filesystem::remove_all(commands);
  must(create_private_folders(commands));
  must(replace_file(commands / Uuid::random().to_string(), backup));

  must(CommandLedger::open(commands, on_record));
  EXPECT_TRUE(test::eventually([&] { return !is_running(left.at(0)); }, 2s));
}

// Runs a command of the batch to its end, however it ends, and gives the ids that it printed, one a line.
std::vector<std::string> ids_from(CommandBatch& batch, const std::string& script) {
  const auto output =
      must(run({.program = "sh", .arguments = {"-c", script}, .batch = &batch}, {.spare_descendants = true}));
  std::vector<std::string> ids;
  for (const auto line : text::split(text::trim(output.output), "\n")) ids.emplace_back(line);
  return ids;
}

// A command that ends its own keeper (and so itself, which dies with it), and a server or a daemon that it
// started in a session of its own with an empty environment and a new name, stay in the command's group: Stop
// ends them all the same.
TEST(CommandLedger, InGroupsACommandThatEndsItsKeeperIsEndedAllTheSame) {
  const test::TempFolder folder;
  const auto ledger = must(CommandLedger::open(folder.path()));
  ASSERT_TRUE(ledger->keeps_groups()) << ledger->way();
  const auto batch = ledger->batch();
  const std::string daemon =
      "env -i /usr/bin/perl -e 'use POSIX; fork and exit; POSIX::setsid(); fork and exit; $0 = \"renamed\"; "
      "print \"$$\\n\"; close STDOUT; close STDERR; sleep 600'";
  const std::vector<std::string> ids = {
      ids_from(*batch, "setsid env -i /bin/sleep 600 </dev/null >/dev/null 2>&1 & echo $!; kill -9 $PPID")
          .at(0),
      ids_from(*batch, daemon + "; kill -9 $PPID").at(0)};
  for (const auto& id : ids) {
    ASSERT_TRUE(is_running(id));
    EXPECT_EQ(parent_of(id), "1") << "nothing but its group ties it to the command any more";
  }

  batch->end_all();
  EXPECT_TRUE(test::eventually([&] { return !any_running(ids); }, 2s));
}

// A command may make groups of its own inside its group, as deep as it likes: the run's group and all of them
// are gone after the run, even where their path is longer than a path may be.
TEST(CommandLedger, InGroupsNoGroupIsLeftAfterTheRun) {
  const test::TempFolder folder;
  auto ledger = must(CommandLedger::open(folder.path()));
  ASSERT_TRUE(ledger->keeps_groups()) << ledger->way();
  auto batch = ledger->batch();
  // Where the hierarchy is mounted, and the run's group below it; then 20 groups, each in the last, with
  // names of 200 letters.
  const auto lines =
      ids_from(*batch,
               "awk '{ for (i = 7; i <= NF; i++) if ($i == \"-\") { if ($(i + 1) == \"cgroup2\") "
               "print $5; break } }' /proc/self/mountinfo | head -n 1; "
               "G=$(sed -n 's/^0:://p' /proc/self/cgroup); dirname $G; "
               "cd \"$(awk '{ for (i = 7; i <= NF; i++) if ($i == \"-\") { if ($(i + 1) == \"cgroup2\") "
               "print $5; break } }' /proc/self/mountinfo | head -n 1)$G\" && "
               "name=$(printf 'a%.0s' $(seq 200)); for i in $(seq 20); do mkdir $name && cd $name; done");
  ASSERT_EQ(lines.size(), 2U);
  const auto run_group = Path(lines[0] + lines[1]);
  ASSERT_TRUE(std::filesystem::exists(run_group)) << run_group;

  batch.reset();
  ledger.reset();
  EXPECT_FALSE(std::filesystem::exists(run_group)) << run_group;
}

// Where the unified hierarchy is mounted, and the command's group below it, as a command's shell finds them.
const std::string command_group =
    "R=$(awk '{ for (i = 7; i <= NF; i++) if ($i == \"-\") { if ($(i + 1) == \"cgroup2\") print $5; break } "
    "}' "
    "/proc/self/mountinfo | head -n 1); G=$R$(sed -n 's/^0:://p' /proc/self/cgroup); ";

// A command that moves the program into its own group has it moved back before its group is ended: the
// program lives on, and what the command started is ended all the same.
TEST(CommandLedger, InGroupsACommandCannotHaveTheProgramEnded) {
  const test::TempFolder folder;
  auto ledger = must(CommandLedger::open(folder.path()));
  ASSERT_TRUE(ledger->keeps_groups()) << ledger->way();
  const auto group_now = [] { return must(read_file("/proc/self/cgroup", 4096)); };
  const auto own_group = group_now();
  auto batch = ledger->batch();
  const auto ids = ids_from(*batch, command_group + fmt::format("echo {} > $G/cgroup.procs && ", getpid()) +
                                        "sleep 600 >/dev/null 2>&1 & echo $!");
  ASSERT_EQ(ids.size(), 1U);
  ASSERT_NE(group_now(), own_group) << "the command did not move the program";

  batch->end_all();
  EXPECT_TRUE(test::eventually([&] { return !any_running(ids); }, 2s));
  EXPECT_EQ(group_now(), own_group);
}

// A command may make the groups that the next commands' names would take, of its batch or of another: the
// next commands run all the same, each in a group that no command made.
TEST(CommandLedger, InGroupsAGroupThatACommandMadeTakesNoCommandsPlace) {
  const test::TempFolder folder;
  auto ledger = must(CommandLedger::open(folder.path()));
  ASSERT_TRUE(ledger->keeps_groups()) << ledger->way();
  auto first = ledger->batch();
  const auto made = ids_from(*first, command_group +
                                         "S=${G##*.}; for b in 1 2; do for s in 1 2 3; do "
                                         "mkdir \"${G%/*}/$b.$((S + s))\"; done; done; echo made");
  ASSERT_EQ(made, std::vector<std::string>{"made"});
  auto second = ledger->batch();
  EXPECT_EQ(ids_from(*first, "echo ran"), std::vector<std::string>{"ran"});
  EXPECT_EQ(ids_from(*second, "echo ran"), std::vector<std::string>{"ran"});
}

// A run's group is named so whether the program made it or the user's service manager made it a scope.
TEST(CommandLedger, ReadsTheNameOfARunsGroup) {
  const std::string run = "tavix-2049.1234-0b8f7c3e-4a5d-4e6f-8a9b-0c1d2e3f4a5b-4321-98765";
  for (const auto& name : {run, run + ".scope"}) {
    const auto read = read_group_name(name);
    ASSERT_TRUE(read) << name;
    EXPECT_EQ(read->place, "2049.1234");
    EXPECT_EQ(read->owner, 4321);
    EXPECT_EQ(read->start, 98765);
  }
  for (const auto* name : {"tavix-2049.1234-0b8f7c3e-4a5d-4e6f-8a9b-4321-98765", "other-" /* a stranger's */,
                           "tavix-2049.1234-0b8f7c3e-4a5d-4e6f-8a9b-0c1d2e3f4a5b-4321-98765.slice",
                           "tavix-2049.1234-0b8f7c3e-4a5d-4e6f-8a9b-0c1d2e3f4a5b-0-98765", "1.2"}) {
    EXPECT_FALSE(read_group_name(name)) << name;
  }
}

// With TAVIX_TEST_LEDGER and TAVIX_TEST_SCRIPT set, this test program is the program that the test below
// starts and kills: before any test, it runs the script as a command of a ledger in that folder, and waits to
// be killed.
[[maybe_unused]] const bool runs_as_the_killed_program = [] {
  const auto folder = environment_variable("TAVIX_TEST_LEDGER");
  const auto script = environment_variable("TAVIX_TEST_SCRIPT");
  if (!folder || !script) return false;
  auto ledger = CommandLedger::open(*folder);
  if (!ledger) std::_Exit(1);
  const auto batch = (*ledger)->batch();
  auto command = Child::start({.program = "sh",
                               .arguments = {"-c", *script},
                               .output = Stream::Null,
                               .errors = Stream::Null,
                               .batch = batch.get()});
  if (!command) std::_Exit(1);
  std::this_thread::sleep_for(test::patience);
  std::_Exit(0);
}();

// After a kill, the next start in the folder ends what the killed run left, also a process that ended its
// keeper and left the command's session, by the run's group, whose name carries the folder; a start on a
// copy ends nothing.
TEST(CommandLedger, InGroupsTheNextStartEndsWhatAKilledRunLeftAndACopyNothing) {
  const test::TempFolder data;
  const test::TempFolder copy;
  const auto commands = data / "commands";
  const auto left = data / "left";
  auto environment = current_environment();
  environment.insert_or_assign("TAVIX_TEST_LEDGER", commands.string());
  environment.insert_or_assign(
      "TAVIX_TEST_SCRIPT",
      fmt::format("setsid env -i /bin/sleep 600 </dev/null >/dev/null 2>&1 & echo $! > {0}.new; "
                  "mv {0}.new {0}; kill -9 $PPID",
                  left.string()));
  auto program = must(Child::start({.program = "/proc/self/exe",
                                    .environment = environment,
                                    .output = Stream::Null,
                                    .errors = Stream::Null}));
  ASSERT_TRUE(test::eventually([&] { return std::filesystem::exists(left); }, 20s));
  const auto id = std::string(text::trim(must(read_file(left, 64))));
  const auto record = std::filesystem::directory_iterator(commands)->path();
  must(create_private_folders(copy / "commands"));
  must(replace_file(copy / "commands" / record.filename(), must(read_file(record, 1 << 20))));
  program.kill();
  must(program.wait());
  ASSERT_TRUE(is_running(id));

  must(CommandLedger::open(copy / "commands"));
  EXPECT_TRUE(is_running(id)) << "a copy's record names another folder's group";
  // Even without its record, which any of its commands could have removed, the group tells whose it is.
  std::filesystem::remove(record);
  must(CommandLedger::open(commands));
  EXPECT_TRUE(test::eventually([&] { return !is_running(id); }, 2s));
}

// Whoever is given a copy of a running command's mark is not the command's for it.
TEST_P(EitherWay, AStrangerWithACopyOfTheMarkIsNotEnded) {
  const test::TempFolder folder;
  const auto ledger = open(folder.path());
  const auto batch = ledger->batch();
  auto command = must(Child::start({.program = "sleep", .arguments = {"600"}, .batch = batch.get()}));
  auto environment = current_environment();
  environment.insert_or_assign(std::string(CommandLedger::variable), batch->mark());
  auto stranger = must(Child::start({.program = "sleep", .arguments = {"600"}, .environment = environment}));

  batch->end_all();
  EXPECT_EQ(must(command.wait(Wait::at_most(2s))), 128 + SIGKILL);
  ledger->end_all();
  EXPECT_TRUE(is_running(std::to_string(stranger.id())));
}

// A record planted in the folder, as any of the agent's commands could write one, naming a stranger by its
// id, start and group, and a real group that holds it: a run with groups ends nothing by what it says.
TEST(CommandLedger, InGroupsARecordPlantedInTheFolderEndsNoStranger) {
  const test::TempFolder folder;
  const auto commands = folder / "commands";
  std::string group;
  {
    const auto ledger = must(CommandLedger::open(commands));
    ASSERT_TRUE(ledger->keeps_groups()) << ledger->way();
    const auto own = must(read_file(std::filesystem::directory_iterator(commands)->path(), 1 << 20));
    // The group that the run's group was made in, which holds the stranger as well.
    group = Path(std::string(text::trim(text::split_once(own, "\ngroup ").value().after))).parent_path();
  }
  auto stranger = must(Child::start({.program = "sleep", .arguments = {"600"}}));
  const auto id = std::to_string(stranger.id());
  const auto status = must(read_file(Path("/proc") / id / "stat", 4096));
  const auto start = text::split_whitespace(std::string_view(status).substr(status.rfind(')') + 1)).at(19);
  struct stat here{};
  ASSERT_EQ(::stat(commands.c_str(), &here), 0);
  const auto boot = std::string(text::trim(must(read_file("/proc/sys/kernel/random/boot_id", 64))));
  const auto planted = commands / Uuid::random().to_string();
  must(replace_file(
      planted, fmt::format("owner {} 999999 1\nfolder {} {}\ngroup {}\nleader 1 {} {}\nleft 1 {} {}\n{}\n",
                           boot, here.st_dev, here.st_ino, group, id, start, id, start, id)));

  const auto ledger = must(CommandLedger::open(commands));
  EXPECT_FALSE(std::filesystem::exists(planted)) << "the record is judged and dropped";
  EXPECT_TRUE(is_running(id));
}

}  // namespace
}  // namespace tavix::os
