// After a quit, nothing that the program started runs on: here a command of a turn that started one of its
// own. After a kill, the next start ends what the commands left, but only in its own data folder. A stop
// ends all that the turn's commands started. The servers and the outside agents have this in their own
// tests.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/prctl.h>
#include <unistd.h>

#include <tavix/base/text.h>
#include <tavix/os/process.h>
#include <tavix/testing/processes.h>
#include <tavix/testing/testing.h>

#include "support/chat_driver.h"

namespace tavix {
namespace {

using json::Array;
using json::Object;
using testing::IsEmpty;

// It forks, and the child, whose parent then ends, writes its id into `name`, renames itself and so blanks
// what /proc shows of its environment, as many servers do.
std::string renamed_script(const std::string& name) {
  return fmt::format(
      "perl -e 'fork and exit; $0 = \"renamed\"; open(my $f, \">\", \"{0}.tmp\"); print $f $$; close $f; "
      "rename \"{0}.tmp\", \"{0}\"; sleep 600'",
      name);
}

// Whether the record of the program's commands names the process as one that a command started, or names
// the control group that the process is in.
bool recorded(const os::Path& data_folder, const std::string& id) {
  const auto group = test::read_file(os::Path("/proc") / id / "cgroup");
  for (const auto& entry : std::filesystem::directory_iterator(data_folder / "commands")) {
    const auto record = test::read_file(entry.path());
    for (const auto line : text::split(record, "\n")) {
      const auto words = text::split_whitespace(line);
      if (words.size() == 4 && words[0] == "left" && words[2] == id) return true;
      const auto run_group = text::strip_prefix(line, "group ");
      if (run_group && group.contains(fmt::format("/{}/", os::Path(*run_group).filename().string())))
        return true;
    }
  }
  return false;
}

// Those that became ours when their parent ended, and still run.
std::vector<std::string> adopted_processes() {
  std::vector<std::string> running;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const auto id = entry.path().filename().string();
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(entry.path() / "stat");
    std::string status;
    if (!std::getline(file, status)) continue;
    // "id (name) state parent …": the name may hold anything but the last ')'.
    const auto fields = text::split_whitespace(std::string_view(status).substr(status.rfind(')') + 1));
    if (fields.size() > 1 && fields[0] != "Z" && fields[1] == std::to_string(getpid()))
      running.push_back(status);
  }
  return running;
}

// A driver that keeps its commands in control groups where it can (true), or on the record alone, as where no
// group can be had.
test::DriverOptions keeping(bool groups) {
  test::DriverOptions options;
  if (!groups) options.environment.insert_or_assign("TAVIX_COMMAND_GROUPS", "off");
  return options;
}

class NoChildLeft : public testing::TestWithParam<bool>, protected test::ChatDriver {
 protected:
  // Orphans come to this process rather than to the system's first, so that they can be found.
  NoChildLeft() : test::ChatDriver(keeping(GetParam())) { EXPECT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
  ~NoChildLeft() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }

  std::string read_process_id(std::string_view name, const std::string& bot_id = {}) {
    const auto file = driver.data_folder() / "workspaces" / (bot_id.empty() ? bot : bot_id) / name;
    EXPECT_TRUE(test::eventually([&] { return std::filesystem::exists(file); })) << name;
    return std::string(text::trim(test::read_file(file)));
  }

  // The model's next reply runs the script in a shell.
  void enqueue_command(const std::string& script) {
    model.enqueue(test::ScriptedReply::calling("computer_run",
                                               Object{{"program", "sh"}, {"args", Array{"-c", script}}}));
  }

  // A turn whose command starts a process that outlives it, and writes that process's id into `name`.
  std::string leave_running(const std::string& start, const std::string& name) {
    enqueue_command(start + " > /dev/null 2>&1 & echo $! > " + name + ".tmp; mv " + name + ".tmp " + name);
    model.enqueue(test::ScriptedReply::saying("Started."));
    ask(new_thread(bot), "Start");
    return read_process_id(name);
  }

  // A turn whose command runs on, in `thread_id`, once `script` has written the ids of `names`.
  std::vector<std::string> run_on(const std::string& thread_id, const std::string& script,
                                  const std::vector<std::string>& names) {
    enqueue_command(script + "; sleep 600");
    send(thread_id, "Work");
    std::vector<std::string> ids;
    for (const auto& name : names) ids.push_back(read_process_id(name));
    return ids;
  }

  const std::string bot = new_bot();
  const std::string thread = new_thread(bot);
};

INSTANTIATE_TEST_SUITE_P(Commands, NoChildLeft, testing::Bool(),
                         [](const auto& way) { return way.param ? "InGroups" : "OnTheRecord"; });

TEST_P(NoChildLeft, AfterAQuitACommandAndWhatItStartedAreGone) {
  const auto server = leave_running("sleep 600", "server");
  // Out of the session and without the mark, from a command that ends at once.
  const auto detached = leave_running("env -i setsid sleep 600", "detached");
  leave_running(renamed_script("renamed"), "renamed_parent");
  const auto renamed = read_process_id("renamed");
  enqueue_command(
      "sleep 600 & echo $! > grandchild.tmp; mv grandchild.tmp grandchild; echo $$ > child.tmp; mv child.tmp "
      "child; wait");
  send(thread, "Work");
  const auto child = read_process_id("child");
  const auto grandchild = read_process_id("grandchild");
  ASSERT_TRUE(test::is_running(child) && test::is_running(grandchild) && test::is_running(server));
  ASSERT_TRUE(test::is_running(renamed) && test::is_running(detached));

  driver.quit();
  EXPECT_TRUE(test::eventually([&] {
    return !test::is_running(child) && !test::is_running(grandchild) && !test::is_running(server) &&
           !test::is_running(renamed) && !test::is_running(detached);
  }));
  EXPECT_THAT(adopted_processes(), IsEmpty());
}

TEST_P(NoChildLeft, AfterAKillTheNextStartEndsWhatCommandsLeftAndNothingElse) {
  std::vector<std::string> left{
      leave_running("sleep 600", "in_group"),
      // It leaves the command's process group, and its session too.
      leave_running("setsid sleep 600", "own_session"),
  };
  // Alone in its group, without the mark, once its command has ended; and the same after a kill has ended
  // the command that it was started by. Both once the program has seen them.
  leave_running(renamed_script("renamed"), "renamed_parent");
  left.push_back(read_process_id("renamed"));
  left.push_back(run_on(new_thread(bot), renamed_script("renamed_in_run"), {"renamed_in_run"}).at(0));
  for (const auto& id : {left.end()[-2], left.end()[-1]})
    EXPECT_TRUE(test::eventually([&] { return recorded(driver.data_folder(), id); })) << id;
  // And one whose command still runs when the program dies.
  enqueue_command("sleep 600 & echo $! > waited.tmp; mv waited.tmp waited; wait");
  send(thread, "Work");
  const auto waited = read_process_id("waited");
  auto bystander = test::must(os::Child::start({.program = "sleep", .arguments = {"600"}}));
  for (const auto& id : left) ASSERT_TRUE(test::is_running(id)) << id;
  ASSERT_TRUE(test::is_running(waited));

  driver.kill();
  ASSERT_TRUE(test::is_running(waited)) << "a kill leaves it running";
  driver.restart();
  const auto ready = std::chrono::steady_clock::now();
  EXPECT_TRUE(test::eventually(
      [&] { return std::ranges::none_of(left, test::is_running) && !test::is_running(waited); }));
  EXPECT_LT(std::chrono::steady_clock::now() - ready, 2s);
  EXPECT_FALSE(bystander.exit_code()) << "a process of another program was ended";
}

// The way can change between two starts: a version that kept only the record, a session bus that was not up
// yet, TAVIX_COMMAND_GROUPS set once. The next start ends what the killed run left whichever way it kept it.
TEST_P(NoChildLeft, AfterAKillAStartTheOtherWayEndsWhatCommandsLeft) {
  const auto left = leave_running("setsid sleep 600", "left");
  driver.kill();
  driver.options = keeping(!GetParam());
  driver.restart();
  EXPECT_TRUE(test::eventually([&] { return !test::is_running(left); }));
  if (test::is_running(left)) ::kill(std::stoi(left), SIGKILL);
}

// A copy of the data folder, taken while the program runs or after it was killed, is a folder of its own: a
// start on it ends none of the original's processes, which the original's next start still ends.
TEST_P(NoChildLeft, AStartOnACopyOfTheDataEndsNoneOfTheOriginalsProcesses) {
  const auto left = leave_running("setsid sleep 660", "left");
  const auto live = run_on(thread, "echo $$ > live.tmp; mv live.tmp live", {"live"}).at(0);
  test::Driver copy(keeping(GetParam()));
  const auto copy_data = [&] {
    copy.quit();
    std::filesystem::remove_all(copy.data_folder());
    std::filesystem::copy(driver.data_folder(), copy.data_folder(), std::filesystem::copy_options::recursive);
    if (std::filesystem::exists(driver.credential_file()))
      std::filesystem::copy_file(driver.credential_file(), copy.credential_file(),
                                 std::filesystem::copy_options::overwrite_existing);
    copy.restart();
  };

  copy_data();
  EXPECT_TRUE(test::is_running(left));
  EXPECT_TRUE(test::is_running(live)) << "the command of a run that still lives was ended";
  driver.kill();
  copy_data();
  EXPECT_TRUE(test::is_running(left)) << "the copy of a killed run's record is not the copy's";

  driver.restart();
  EXPECT_TRUE(test::eventually([&] { return !test::is_running(left); }));
}

// A backup of the data folder restored in its place after a kill is the folder in its place: its start ends
// what the killed run left, which nothing else would end any more.
TEST_P(NoChildLeft, AStartOnABackupRestoredInPlaceEndsWhatTheKilledRunLeft) {
  const auto left = leave_running("setsid sleep 661", "left");
  const auto backup = driver.home() / "backup";
  std::filesystem::copy(driver.data_folder(), backup, std::filesystem::copy_options::recursive);
  driver.kill();
  std::filesystem::remove_all(driver.data_folder());
  std::filesystem::rename(backup, driver.data_folder());
  ASSERT_TRUE(test::is_running(left));

  driver.restart();
  EXPECT_TRUE(test::eventually([&] { return !test::is_running(left); }, 2s));
}

// A stop or a removal ends the turn's commands with all that they started, also what left their groups and
// sessions, and what a command that had already ended left running.
TEST_P(NoChildLeft, StopAndRemovalEndAllThatTheTurnsCommandsStarted) {
  const auto other_bot = new_bot("Grace");
  struct Case {
    const char* name;
    std::function<void(const std::string& thread_id)> end_turn;
    const std::string& bot_id;
  };
  const std::vector<Case> cases{
      {"stop", [&](const std::string& thread_id) { cancel_turn(thread_id); }, bot},
      {"removal", [&](const std::string&) { driver.ok("chat_bot_remove", {{"botId", other_bot}}); },
       other_bot},
  };
  for (const auto& [name, end_turn, bot_id] : cases) {
    SCOPED_TRACE(name);
    // The first command ends and leaves one running; the second runs when the turn is cut short.
    enqueue_command("setsid sleep 642 </dev/null >/dev/null 2>&1 & echo $! > done.tmp; mv done.tmp done");
    enqueue_command(
        "setsid sleep 641 </dev/null >/dev/null 2>&1 & echo $! > left.tmp; mv left.tmp left; sleep 600");
    const auto turn = new_thread(bot_id);
    send(turn, "Work");
    const std::vector<std::string> ids{read_process_id("done", bot_id), read_process_id("left", bot_id)};
    ASSERT_TRUE(std::ranges::all_of(ids, test::is_running));

    end_turn(turn);
    EXPECT_TRUE(test::eventually([&] { return std::ranges::none_of(ids, test::is_running); }, 2s));
  }
}

}  // namespace
}  // namespace tavix
