// Stop and removal on the real guest: the command ends at once with all that it started there.
#include <tavix/os/environment.h>
#include <tavix/testing/testing.h>
#include <tavix/vm/qemu_runtime.h>

#include "support/chat_driver.h"

namespace tavix::test {
namespace {

using json::Array;
using json::Object;
using testing::IsEmpty;

// Emulated on a busy host, the guest boots slowly.
constexpr Duration boot_patience = 600s;

// One process leaves the session, and another also renames itself after a double fork.
constexpr std::string_view long_command =
    "touch started; setsid sleep 641 </dev/null >/dev/null 2>&1 & "
    "perl -MPOSIX -e 'fork and exit; POSIX::setsid(); $0 = \"renamed\"; sleep 640' & sleep 600";
constexpr std::string_view leftovers = "pgrep -f '^(sleep 6[04][01]|renamed)'";

class StopOnTheGuest : public testing::Test, protected ChatDriver {
 protected:
  StopOnTheGuest() : ChatDriver({.environment = {{"XDG_CACHE_HOME", must(os::cache_home())}}}) {
    // Built here, the image takes longer than a call to the program may.
    must(vm::open_qemu_runtime(
             {.catalog_folder = driver.home() / "unused", .image_folder = must(vm::default_image_folder())})
             ->install());
    driver.ok("chat_vm_runtime_ensure");
    driver.ok("chat_bot_provider_set", {{"botId", bot}, {"provider", "vm"}});
  }

  static Object shell(std::string_view script) { return {{"program", "sh"}, {"args", Array{"-c", script}}}; }

  // Starts the long command in a new thread once the guest has booted.
  std::string start_long_command() {
    const auto started = driver.data_folder() / "workspaces" / bot / "started";
    std::filesystem::remove(started);
    model.enqueue(ScriptedReply::calling("computer_run", shell(long_command)));
    const auto thread = new_thread(bot);
    send(thread, "Run");
    EXPECT_TRUE(eventually([&] { return exists(started); }, boot_patience));
    return thread;
  }

  // What the guest still runs of the long command, after a moment for the kill to land.
  std::string left_running(const std::string& thread) {
    const auto look =
        fmt::format("for i in 1 2 3 4 5 6 7 8 9 10; do {} || exit 0; sleep 0.1; done; exit 1", leftovers);
    return ask_with_tool(thread, "computer_run", shell(look));
  }

  const std::string bot = new_bot();
};

// The command itself ends within a second (vm-guest-tests); the turn's end also pauses the VM, which flushes
// the guest's disk first and took up to 2.3 s while every other test ran beside it. A Stop that waits for the
// command takes its 600 s, and a removal that does gives up on the turn only after its 5 s.
constexpr Duration turn_end_limit = 4s;

TEST_F(StopOnTheGuest, StopAndRemovalEndTheCommandAtOnce) {
  const auto stopped = start_long_command();
  EXPECT_LT(cancel_turn(stopped), turn_end_limit);
  EXPECT_THAT(left_running(stopped), testing::HasSubstr(R"("exit_code":0,"stderr":"","stdout":"")"));

  const auto removed = start_long_command();
  EXPECT_LT(driver.time_to_answer("chat_bot_remove", {{"botId", bot}}), turn_end_limit);
  EXPECT_THAT(events_after_turns(removed, driver.events().size()), IsEmpty());
}

}  // namespace
}  // namespace tavix::test
