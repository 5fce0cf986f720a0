// After a quit, nothing that the program started runs on: here a command of a turn that started one of its
// own. After a kill, the next start ends what the commands left. The servers and the outside agents have
// this in their own tests.
#include <filesystem>
#include <fstream>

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

class NoChildLeft : public testing::Test, protected test::ChatDriver {
 protected:
  // Orphans come to this process rather than to the system's first, so that they can be found.
  NoChildLeft() { EXPECT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
  ~NoChildLeft() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }

  std::string read_process_id(std::string_view name) {
    const auto file = driver.data_folder() / "workspaces" / bot / name;
    EXPECT_TRUE(test::eventually([&] { return std::filesystem::exists(file); })) << name;
    return std::string(text::trim(test::read_file(file)));
  }

  // A turn whose command starts a process that outlives it, and writes that process's id into `name`.
  std::string leave_running(const std::string& start, const std::string& name) {
    model.enqueue(test::ScriptedReply::calling(
        "computer_run", Object{{"program", "sh"},
                               {"args", Array{"-c", start + " > /dev/null 2>&1 & echo $! > " + name +
                                                        ".tmp; mv " + name + ".tmp " + name}}}));
    model.enqueue(test::ScriptedReply::saying("Started."));
    ask(new_thread(bot), "Start");
    return read_process_id(name);
  }

  const std::string bot = new_bot();
  const std::string thread = new_thread(bot);
};

TEST_F(NoChildLeft, AfterAQuitACommandAndWhatItStartedAreGone) {
  const auto server = leave_running("sleep 600", "server");
  model.enqueue(test::ScriptedReply::calling(
      "computer_run",
      Object{{"program", "sh"},
             {"args", Array{"-c",
                            "sleep 600 & echo $! > grandchild.tmp; mv grandchild.tmp grandchild; "
                            "echo $$ > child.tmp; mv child.tmp child; wait"}}}));
  send(thread, "Work");
  const auto child = read_process_id("child");
  const auto grandchild = read_process_id("grandchild");
  ASSERT_TRUE(test::is_running(child) && test::is_running(grandchild) && test::is_running(server));

  driver.quit();
  EXPECT_TRUE(test::eventually([&] {
    return !test::is_running(child) && !test::is_running(grandchild) && !test::is_running(server);
  }));
  EXPECT_THAT(adopted_processes(), IsEmpty());
}

TEST_F(NoChildLeft, AfterAKillTheNextStartEndsWhatCommandsLeftAndNothingElse) {
  const std::vector<std::string> left{
      leave_running("sleep 600", "in_group"),
      // It leaves the command's process group, and its session too.
      leave_running("setsid sleep 600", "own_session"),
  };
  // And one whose command still runs when the program dies.
  model.enqueue(test::ScriptedReply::calling(
      "computer_run",
      Object{{"program", "sh"},
             {"args", Array{"-c", "sleep 600 & echo $! > waited.tmp; mv waited.tmp waited; wait"}}}));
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

}  // namespace
}  // namespace tavix
