// The real guest under QEMU. The tests share one boot, and the image is kept in the user's cache.
#include <algorithm>
#include <thread>

#include <tavix/testing/paths.h>
#include <tavix/vm/pool.h>
#include <tavix/vm/qemu_runtime.h>

#include "../viewer.h"

namespace tavix::vm {
namespace {

using namespace std::string_literals;
using test::error_of;
using test::must;
using testing::HasSubstr;
using testing::Pair;

// Emulated on a busy host, the guest is very slow.
constexpr Duration guest_patience = 300s;

// The order of the members matters: the pool uses the runtime and the clock, and the lease comes
// from the pool, so they are destroyed in reverse. The folder comes first and so outlives
// everything that is mounted from it.
struct Guest {
  Guest() {
    // These writes bring the three shared folders into being before the VM boots; a mount without
    // its folder on the host fails the boot.
    test::write_file(workspace / "seed", "");
    test::write_file(read_only / "note", "from the host");
    test::write_file(writable / "seed", "");
    must(pool.ensure_vm_runtime());
    acquire("");
  }

  // The new lease is acquired while an old one is still held. A test that wants its VM back by
  // name resets the lease first.
  void acquire(const std::string& name) {
    lease.emplace(must(pool.acquire_thread_vm(default_vm_image(), name, settings)));
  }

  test::TempFolder folder;
  // The commas would break QEMU's options if they went unescaped.
  std::filesystem::path workspace = folder / "work, space";
  // Split at the comma, this name would slip in an option that lifts the very limit
  // EvenRootCannotWriteAReadOnlyGrant checks.
  std::filesystem::path read_only = folder / "docs,readonly=off";
  std::filesystem::path writable = folder / "shared";
  core::SandboxSettings settings{.workspace = workspace, .grants = {{read_only, false}, {writable, true}}};
  std::unique_ptr<VmRuntime> runtime = open_qemu_runtime({.catalog_folder = folder / "vms",
                                                          .image_folder = must(default_image_folder()),
                                                          .guest_network = false});
  SystemClock clock;
  VmPool pool{*runtime, clock, {}};
  std::optional<VmLease> lease;
};

// Files and processes left in the guest carry over from test to test. vm() needs a lease, so a
// test that gives it up has to acquire another before it ends.
class GuestTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { guest = std::make_unique<Guest>(); }
  static void TearDownTestSuite() { guest.reset(); }

  static MicroVm& vm() { return *guest->lease->session()->vm; }
  static core::SandboxResult shell(const std::string& script) {
    return must(vm().run_command({"sh", {"-c", script}}));
  }
  static json::Value tool(const std::string& name, std::string_view arguments = "{}") {
    return must(core::execute_computer_call({.name = name, .arguments = test::parse_json(arguments)}, &vm()))
        .output;
  }

  // Matches a part of the title, as a browser adds its own name to the page's. On a timeout the
  // test is marked as failed and the id is empty.
  static std::string wait_for_window(std::string_view title) {
    std::string id;
    const auto shows = [&] {
      for (const auto& window : must(vm().list_windows())) {
        if (window.title.contains(title)) id = window.id;
      }
      return !id.empty();
    };
    EXPECT_TRUE(test::eventually(shows, guest_patience)) << title;
    return id;
  }

  static inline std::unique_ptr<Guest> guest;
};

TEST_F(GuestTest, RunsCommandsAndBoundsTheirOutput) {
  // The byte \377 is not valid UTF-8 and comes back as the replacement character.
  const auto run = shell("pwd; printf 'a\\377' >&2; exit 3");
  EXPECT_EQ(run.standard_output, "/workspace\n");
  EXPECT_EQ(run.standard_error, "a\uFFFD");
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_FALSE(run.success || run.truncated);
  // No shell stands in between, so the quote, the dollar sign and the empty argument arrive
  // untouched. printf repeats its format for each argument, hence two pairs of brackets.
  EXPECT_EQ(must(vm().run_command({"printf", {"[%s]", "it's $HOME", ""}})).standard_output, "[it's $HOME][]");

  // é takes two bytes and begins at offset 65535, so a cut at 65536 would split it. The expected
  // size shows that the half character is dropped and not replaced.
  const auto flood = shell("head -c 65535 /dev/zero; printf é; head -c 3000000 /dev/zero");
  EXPECT_EQ(flood.standard_output.size(), 65535);
  EXPECT_TRUE(flood.truncated);

  // The s suffix keeps the NUL and what follows it; a plain literal would end at "a". The next
  // case exceeds what Linux takes as a single argument, 128 KiB with 4 KiB pages.
  EXPECT_THAT(error_of(vm().run_command({"echo", {"a\0b"s}})), HasSubstr("NUL"));
  EXPECT_THAT(error_of(vm().run_command({"echo", {std::string(200'000, 'a')}})),
              HasSubstr("Argument list too long"));
}

TEST_F(GuestTest, RunsOverlapAndEndWithTheirShell) {
  // The subshell blocks on its pipe and still holds the run's standard output, so this returns
  // only if a run ends with its shell and leaves background processes alive.
  EXPECT_EQ(shell("mkfifo /tmp/a /tmp/b; (cat /tmp/a; echo survived > /tmp/b) & echo done").standard_output,
            "done\n");
  // Needs a thread of its own: this cat ends when the subshell writes to /tmp/b, which waits for
  // the write to /tmp/a below. The two runs must overlap for either to finish.
  const std::jthread waiting([] { EXPECT_EQ(shell("cat /tmp/b").standard_output, "survived\n"); });
  shell("echo nobody reads this > /tmp/a");
}

TEST_F(GuestTest, AStopEndsTheCommandAtOnceWithAllThatItStarted) {
  // Matches the sleeps of 641 and 600 seconds and the renamed perl, three in all. The anchor
  // leaves out the shells whose command lines merely contain these words.
  const auto leftovers = [] { return shell("pgrep -f '^(sleep 6[04][01]|renamed)'").standard_output; };
  // One process leaves the session, and another also renames itself after a double fork.
  const std::string script =
      "setsid sleep 641 </dev/null >/dev/null 2>&1 & "
      "perl -MPOSIX -e 'fork and exit; POSIX::setsid(); $0 = \"renamed\"; sleep 640' & sleep 600";
  std::stop_source stop;
  std::optional<Result<core::SandboxResult, core::SandboxError>> run;
  std::jthread running([&] { run = vm().run_command({"sh", {"-c", script}, {}, stop.get_token()}); });
  ASSERT_TRUE(test::eventually([&] { return std::ranges::count(leftovers(), '\n') == 3; }, guest_patience));

  // Two things are timed: the call itself has to return within a second, and then the processes
  // get up to another second to vanish.
  const auto stopped = std::chrono::steady_clock::now();
  stop.request_stop();
  running.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1s);
  EXPECT_EQ(error_of(*run), "command execution failed: the command was given up before it ended");
  EXPECT_TRUE(test::eventually([&] { return leftovers().empty(); }, 1s)) << leftovers();
}

// The group that a run would be given is taken already, with another's process in it: the run gets one of its
// own, and ending it ends what it started and spares the other's.
TEST_F(GuestTest, ARunGetsAGroupOfItsOwnAndEndsNothingOfAnother) {
  // If this run is number 7, it plants run-8 to run-10 with a sleep in each, so the runs that come
  // next find their names taken. The paths are noted for the cleanup at the end.
  shell(R"(n=$(sed -n 's|^0::/run-\([0-9]*\).*|\1|p' /proc/self/cgroup)
for k in 1 2 3; do
  g=/sys/fs/cgroup/run-$((n + k))
  mkdir "$g" && echo "$g" >> /tmp/planted && { sleep 652 </dev/null >/dev/null 2>&1 & echo $! > "$g/cgroup.procs"; }
done)");
  // Sorted process ids make two calls comparable as text. Equality with the planted list later
  // proves both that the run's own sleep is gone and that the same three others live on.
  const auto sleepers = [] { return shell("pgrep -f '^sleep 65[23]' | sort; true").standard_output; };
  const auto planted = sleepers();
  ASSERT_EQ(std::ranges::count(planted, '\n'), 3);

  std::stop_source stop;
  std::jthread running([&] {
    const auto script = "cat /proc/self/cgroup > /tmp/group; setsid sleep 653 & sleep 600";
    EXPECT_FALSE(vm().run_command({"sh", {"-c", script}, {}, stop.get_token()}));
  });
  ASSERT_TRUE(test::eventually([&] { return std::ranges::count(sleepers(), '\n') == 4; }, guest_patience));
  stop.request_stop();
  running.join();
  EXPECT_TRUE(test::eventually([&] { return sleepers() == planted; }, 1s)) << sleepers();
  // The second number in the name shows that the run did find its plain name taken; without that
  // the test would prove nothing.
  EXPECT_THAT(shell("cat /tmp/group").standard_output, testing::MatchesRegex("0::/run-[0-9]+-[0-9]+\n"));
  // A cgroup can be removed only when no process is left in it, hence the kill and the short pause
  // before rmdir.
  shell("pkill -f '^sleep 652'; sleep 0.2; xargs rmdir < /tmp/planted; rm /tmp/planted");
}

TEST_F(GuestTest, ReadsWritesAndListsFilesWithinTheirLimits) {
  // Each piece is seven digits and a quote, 8 bytes, so the text ends at exactly the limit of
  // 4194304. The offsets would betray a lost or swapped piece, and the quotes any careless quoting
  // on the way.
  std::string large;
  while (large.size() < guest->settings.max_write_bytes) large += fmt::format("{:07}'", large.size());
  EXPECT_EQ(must(vm().write_file("new folder/large", large)), large.size());
  EXPECT_TRUE(test::read_file(guest->workspace / "new folder/large") == large);
  EXPECT_EQ(error_of(vm().write_file("x", large + "!")),
            "filesystem error: write exceeds limit: 4194305 bytes");
  EXPECT_EQ(error_of(vm().read_file("new folder/large")),
            "filesystem error: file exceeds limit: 4194304 bytes");
  EXPECT_THAT(error_of(vm().write_file("new folder", large)), HasSubstr("Is a directory"));

  // The file just written is over the read limit. Cut to exactly that limit, it has to be
  // readable.
  large.resize(guest->settings.max_read_bytes);
  test::write_file(guest->workspace / "new folder/large", large);
  EXPECT_TRUE(must(vm().read_file("new folder/large")) == large);
  test::write_file(guest->workspace / "new folder/.binary", "\xff");
  EXPECT_EQ(error_of(vm().read_file("new folder/.binary")),
            "filesystem error: new folder/.binary: invalid utf-8");

  EXPECT_THAT(must(vm().list_dir("new folder")), testing::ElementsAre(".binary", "large"));
  EXPECT_THAT(error_of(vm().list_dir("missing")), HasSubstr("filesystem error: missing: ls: "));
}

TEST_F(GuestTest, EvenRootCannotWriteAReadOnlyGrant) {
  const auto note = (guest->read_only / "note").string();
  EXPECT_EQ(must(vm().read_file(note)), "from the host");
  EXPECT_EQ(error_of(vm().write_file(note, "")), "read-only grant: " + note);
  // Runs inside the grant and tries to remount it as writable. The limit has to hold on the host's
  // side, where the note is read again afterwards.
  const auto attack =
      must(vm().run_command({"sh", {"-c", "mount -o remount,rw . && echo > note"}, guest->read_only}));
  EXPECT_THAT(attack.standard_error, HasSubstr("Read-only file system"));
  EXPECT_EQ(test::read_file(note), "from the host");

  must(vm().write_file((guest->writable / "reply").native(), "from the guest"));
  EXPECT_EQ(test::read_file(guest->writable / "reply"), "from the guest");
}

TEST_F(GuestTest, DrivesTheBrowserAndCapturesTheScreen) {
  wait_for_window("about:blank");
  // The page copies what is typed into its title, so the list of windows tells what the browser
  // received.
  must(vm().write_file("page.html", R"(<title>Empty form</title>
    <textarea style="width: 100%; height: 100%" oninput="document.title = 'Typed ' + value"></textarea>)"));
  shell("DISPLAY=:1 chromium --no-sandbox /workspace/page.html &");
  tool("computer.window.focus", fmt::format(R"({{"id": "{}"}})", wait_for_window("Empty form")));
  // Checks merely that a position off the screen is not an error.
  tool("computer.mouse", R"({"Move": {"x": -5, "y": 0}})");
  // The browser drops input that comes before the page's first paint.
  const auto takes_text = [] {
    // Every try adds another x, and "Typed xx" still contains "Typed x", so repeating does no
    // harm.
    tool("computer.mouse", R"({"Click": {"x": 600, "y": 500, "button": "Left"}})");
    tool("computer.keyboard", R"({"Key": {"key": "x"}})");
    return tool("computer.window.list").dump().contains("Typed x");
  };
  ASSERT_TRUE(test::eventually(takes_text, guest_patience));
  // Selects whatever the tries left behind, so that the next text replaces it. That text looks
  // like an option and holds a quote, which must both reach the page as typed.
  tool("computer.keyboard", R"({"Hotkey": {"keys": ["ctrl", "a"]}})");
  tool("computer.keyboard", R"({"Type": {"text": "--help it's"}})");
  wait_for_window("Typed --help it's");

  const auto capture = tool("computer.screen.capture");
  EXPECT_EQ(capture["width"], 1280);
  EXPECT_EQ(capture["height"], 800);
  EXPECT_EQ(capture["bytes"], file_size(guest->workspace / ".tavix-screenshot.png"));
}

TEST_F(GuestTest, AViewerWakesThePausedVmAndTalksToItsVncServer) {
  // This copy keeps the session, and with it the relay, after the lease is given up.
  const auto session = guest->lease->session();
  guest->lease.reset();
  must(session->vm->pause());
  EXPECT_EQ(error_of(session->vm->exec("true")), "command execution failed: the VM is paused");
  {
    Viewer viewer(session->relay->port());
    viewer.reply();
    // The greeting comes from the VNC server in the guest, so it can arrive only if the viewer's
    // connection resumed the VM.
    EXPECT_THAT(viewer.read_frame(), Pair(2, "RFB 003.008\n"));
    viewer.send_frame(2, "RFB 003.008\n");
    EXPECT_THAT(viewer.read_frame(), Pair(2, "\1\1")) << "one security type: none";
  }
  guest->acquire(session->vm->name());
  EXPECT_EQ(guest->lease->session(), session);
  // pidof fails once no nc is left: the guest's end of the connection must go when the viewer
  // does.
  EXPECT_TRUE(test::eventually([] { return !shell("pidof nc").success; }));
}

TEST_F(GuestTest, ARestartKeepsTheDiskAndDropsARevokedGrant) {
  shell("echo kept > /root/file");
  const auto old_session = guest->lease->session();
  // The path inside the guest has to be looked up while the grant still stands; pop_back() then
  // takes away the writable one.
  const auto revoked = must(vm().resolve_workdir(guest->writable.native()));
  guest->lease.reset();
  guest->settings.grants.pop_back();
  guest->acquire(old_session->vm->name());

  // The file lies on the VM's own disk and not in a shared folder, so it shows that the overlay
  // survived the reboot.
  EXPECT_EQ(shell("cat /root/file").standard_output, "kept\n");
  EXPECT_FALSE(shell("touch " + revoked + "/late").success);
  EXPECT_EQ(must(vm().read_file((guest->read_only / "note").native())), "from the host");
  EXPECT_EQ(error_of(old_session->vm->exec("true")), "command execution failed: the VM is not running");
}

// Has a runtime and a catalog of its own, since stop_all() puts the runtime out of use for good.
TEST(QemuRuntime, QuittingEndsABootAndAFailedBootSaysWhy) {
  const test::TempFolder folder;
  const auto runtime = open_qemu_runtime({.catalog_folder = folder / "vms",
                                          .image_folder = must(default_image_folder()),
                                          .guest_network = false});
  must(runtime->install());
  const VmSpec spec{"tavix-test", default_vm_image(), 1, 256};
  EXPECT_THAT(error_of(runtime->create(spec, {{"/workspace", folder / "missing"}})),
              HasSubstr("No such file or directory"));
  runtime->stop_all();
  EXPECT_THAT(error_of(runtime->create(spec, {})), HasSubstr("the VM did not start"));
  // Both creations got as far as making a folder, and both must have taken it away again.
  EXPECT_THAT(must(runtime->list()), testing::IsEmpty());
}

}  // namespace
}  // namespace tavix::vm
