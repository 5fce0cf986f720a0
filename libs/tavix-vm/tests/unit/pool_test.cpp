/*
 * Checks how VmPool hands out VMs, mostly against FakeRuntime, whose states show what the pool has
 * done to each VM. A turn is a VmLease: acquire begins one, and destroying the lease ends it,
 * which is why tests keep leases in an optional or let use drop them at once. Each acquire passes
 * the fixture's current settings, so a test changes the grants by editing settings between turns.
 * The last test opens the QEMU runtime on a temporary folder instead.
 */
#include <atomic>
#include <thread>

#include <tavix/testing/manual_clock.h>
#include <tavix/testing/paths.h>
#include <tavix/vm/pool.h>
#include <tavix/vm/qemu_runtime.h>

#include "../viewer.h"
#include "fake_runtime.h"

namespace tavix::vm {
namespace {

using test::error_of;
using test::must;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using enum VmState;

// The reference points into the leased VM. Copy the name if it has to outlast the lease, as use
// does by returning a string.
const std::string& name_of(const VmLease& lease) {
  return lease.session()->vm->name();
}

class PoolTest : public testing::Test {
 protected:
  PoolTest() {
    // "docs2" begins with "docs", so a path check that compares bare prefixes would mix the two
    // up.
    for (const auto* name : {"work", "docs", "docs2"}) std::filesystem::create_directory(folder / name);
  }

  VmLease acquire(const std::string& name = {}) {
    return must(pool.acquire_thread_vm("image", name, settings));
  }
  // Uses a VM for a turn that ends at once.
  std::string use(const std::string& name = {}) { return name_of(acquire(name)); }

  test::TempFolder folder;
  core::SandboxSettings settings{.workspace = folder / "work"};
  FakeRuntime runtime;
  test::ManualClock clock;
  // Declared after the runtime, the clock and the folder, so it is destroyed while they still
  // exist.
  VmPool pool{runtime, clock, {}};
};

TEST_F(PoolTest, PausesAVmWithItsLastLeaseAndWakesItForTheNextTurn) {
  std::optional first = acquire();
  const auto session = first->session();
  const auto name = name_of(*first);
  EXPECT_THAT(name, testing::MatchesRegex("tavix-[-0-9a-f]{36}"));
  // A second lease on the same VM comes and goes. The VM must keep running, because the first is
  // still held.
  use(name);
  EXPECT_EQ(runtime.state_of(name), Running);
  first.reset();
  EXPECT_EQ(runtime.state_of(name), Paused);

  // The same session again: the VM was woken, not restarted.
  EXPECT_EQ(acquire(name).session(), session);
}

TEST_F(PoolTest, AViewerKeepsAVmAwakeButNotItsRevokedGrants) {
  settings.grants = {{folder / "docs", true}};
  const auto name = use();
  // The lease ends with this statement, but the port stays good for the viewers that connect
  // later.
  const auto port = acquire(name).session()->relay->port();
  const auto watch = [&] {
    Viewer viewer(port);
    viewer.reply();
    // The fake server's "warning" went to its standard error, so the first frame a viewer gets is
    // "hello".
    EXPECT_EQ(viewer.read_frame().second, "hello");
    return viewer;
  };

  std::optional viewer = watch();
  EXPECT_EQ(runtime.state_of(name), Running);
  use(name);
  EXPECT_EQ(runtime.state_of(name), Running);
  viewer.reset();
  // The relay notices the departure on its own time, so the pause has to be waited for.
  EXPECT_TRUE(test::eventually([&] { return runtime.state_of(name) == Paused; }));

  viewer = watch();
  settings.grants.clear();
  // Only the workspace is still mounted. A viewer does not hold back the restart that revokes a
  // grant, and loses its connection to it.
  EXPECT_EQ(acquire(name).session()->vm->mounts().size(), 1);
  EXPECT_TRUE(viewer->is_hung_up());
}

TEST_F(PoolTest, StopsTheIdleVmUsedLeastRecentlyAndNeverABusyOne) {
  const auto first = use();
  const auto second = use();
  // Now second is the one unused for longest. The third VM is one too many, so second is stopped
  // while first stays paused.
  use(first);
  const auto third = acquire();
  EXPECT_EQ(runtime.state_of(first), Paused);
  EXPECT_EQ(runtime.state_of(second), Stopped);

  const auto first_again = acquire(first);
  const auto second_again = acquire(second);
  // All three are leased here and all three run: the limit that stopped second above does not
  // apply to VMs in use.
  for (const auto& name : {first, second, name_of(third)}) EXPECT_EQ(runtime.state_of(name), Running);
}

TEST_F(PoolTest, RestartsAVmThatDiedAndReplacesOneThatCannotBeHad) {
  const auto name = use();
  // Changes the state behind the pool's back, as a VM that dies by itself would.
  runtime.set_state(name, Stopped);
  EXPECT_EQ(use(name), name);

  // Every operation on this one VM fails, while a new VM under another name can still be created.
  runtime.before = [&](auto, const std::string& vm) { return vm == name ? fail("broken") : Result<>(); };
  EXPECT_NE(use(name), name);
  EXPECT_NE(use("tavix-unknown"), "tavix-unknown");

  runtime.before = [](auto&&...) -> Result<> { return fail("no room"); };
  EXPECT_EQ(error_of(pool.acquire_thread_vm("image", "", settings)),
            "failed to acquire the sandbox: no room");
}

TEST_F(PoolTest, LeavesAVmThatCannotBeWokenToTheTurnWorkingInIt) {
  std::vector<std::string> operations;
  const auto busy = acquire();
  const auto name = name_of(busy);
  runtime.before = [&](std::string_view operation, const std::string& vm) -> Result<> {
    if (vm != name) return {};
    operations.emplace_back(operation);
    return operation == "resume" ? fail("no desktop") : Result<>();
  };
  EXPECT_NE(use(name), name);
  // One attempt to wake it and nothing more: a stop or restart would have pulled the VM from under
  // the busy turn. The second turn got another VM instead.
  EXPECT_THAT(operations, ElementsAre("resume"));
  EXPECT_EQ(runtime.state_of(name), Running);
  // The lease is let go after the locals that the hook refers to.
  runtime.before = [](auto&&...) -> Result<> { return {}; };
}

TEST_F(PoolTest, RestartsAnIdleVmWhoseGrantsHaveChanged) {
  settings.grants = {{folder / "docs", true}};
  std::optional busy = acquire();
  const auto before = busy->session();
  const auto file = (folder / "docs/a").string();
  const auto name = name_of(*busy);

  settings.grants = {{folder / "docs", false}};
  // The new turn joins the old session, with the old grants, since a restart would cut off the
  // turn in progress.
  EXPECT_EQ(acquire(name).session(), before) << "another turn is still working in it";
  busy.reset();

  const auto restarted = acquire(name);
  EXPECT_EQ(name_of(restarted), name);
  // The name has survived but the mounts are new: the grant is read-only now, and writing to it is
  // refused.
  EXPECT_EQ(error_of(restarted.session()->vm->write_file(file, "")), "read-only grant: " + file);
}

TEST_F(PoolTest, MapsHostPathsIntoTheMountsAndRefusesOthers) {
  test::write_file(folder / "file", "");
  settings.grants = {{folder / "work"},
                     {folder / "missing"},
                     {folder / "file"},
                     {folder / "docs"},
                     {folder / "work/../docs"}};
  const auto lease = acquire();
  const auto& vm = *lease.session()->vm;
  // The workspace and "docs" are left. The workspace granted again, the missing folder, the plain
  // file and the second spelling of "docs" add no mount. Asserted, since the next line reads the
  // second element.
  ASSERT_EQ(vm.mounts().size(), 2);
  const auto& grant = vm.mounts()[1].guest_folder;

  // Host paths on the left, guest paths on the right. Relative ones start at the workspace, so
  // "../docs/a b" leaves it but lands in a grant. "..a" is an ordinary name, not a step upwards.
  const std::pair<std::string, std::string> allowed[] = {
      {"", "/workspace"},        {"a/../b/./c/", "/workspace/b/c"},
      {"..a", "/workspace/..a"}, {folder / "work/", "/workspace"},
      {folder / "docs", grant},  {"../docs/a b", grant + "/a b"},
  };
  for (const auto& [path, expected] : allowed) EXPECT_EQ(must(vm.resolve_workdir(path)), expected);
  // "/workspace" is refused because it is a guest path, and the input is taken as a path on the
  // host.
  for (const std::string path : {"..", "../x", "../docs2/a", "/etc/passwd", "/workspace"}) {
    EXPECT_EQ(error_of(vm.resolve_workdir(path)), "path escapes workspace: " + path);
  }
}

TEST_F(PoolTest, PrunesOnlyOurOwnVmsThatNothingNeeds) {
  const auto pooled = use();
  for (const auto* name : {"other", "tavix-kept", "tavix-locked", "tavix-orphan"})
    runtime.set_state(name, Stopped);
  runtime.before = [](auto, const std::string& name) {
    return name == "tavix-locked" ? fail("in use") : Result<>();
  };
  // "other" lacks the prefix, "tavix-kept" is on the list, and the pool itself still has the first
  // VM. Removing "tavix-locked" fails, which leaves it out of the result without failing the whole
  // call.
  EXPECT_THAT(must(pool.prune_orphan_vms(std::vector<std::string>{"tavix-kept"})),
              ElementsAre("tavix-orphan"));
  EXPECT_EQ(runtime.state_of(pooled), Paused);
}

TEST_F(PoolTest, DoesNotPruneAVmThatIsStillBooting) {
  runtime.before = [&](std::string_view operation, const auto&) -> Result<> {
    if (operation == "start") {
      // Called from inside the acquire below. By then the runtime already lists the VM, but no
      // lease has been handed out, so the pool has to know by other means that it is needed.
      EXPECT_THAT(must(pool.prune_orphan_vms({})), IsEmpty());
    }
    return {};
  };
  use();
}

TEST_F(PoolTest, ALeasedVmRunsWhateverOtherTurnsDo) {
  const std::vector<std::string> names{use(), use(), use(), use()};
  // Widens the gap in which a late pause or stop could overtake the next lease.
  runtime.before = [](auto&&...) {
    std::this_thread::sleep_for(100us);
    return Result<>();
  };
  std::vector<std::jthread> turns;
  for (std::size_t thread = 0; thread < 6; ++thread) {
    turns.emplace_back([&, thread] {
      for (std::size_t turn = 0; turn < 40; ++turn) {
        // Each thread stays with a VM for three turns and then moves to the next. Thread 5 uses
        // names[1] in turns 0 to 2 and names[2] in turns 3 to 5. With six threads on four VMs,
        // some always share one.
        const auto& name = names[(thread + turn / 3) % names.size()];
        const auto lease = acquire(name);
        EXPECT_EQ(name_of(lease), name);
        // The fake starts a program only in a Running VM, so this fails if a pause or stop slips
        // in during the lease.
        EXPECT_EQ(error_of(lease.session()->vm->exec("true")), "(no error)");
      }
    });
  }
}

TEST_F(PoolTest, SaysSoWhenTheImageIsMissingAndClearsWhatACrashLeft) {
  test::write_file(folder / "vms/tavix-half-made/disk.qcow2", "");
  test::write_file(folder / "vms/tavix-whole/vm.json", "{}");
  const auto qemu = open_qemu_runtime({.catalog_folder = folder / "vms", .image_folder = folder / "images"});
  VmPool real(*qemu, clock, {});
  EXPECT_FALSE(real.vm_runtime_present());
  EXPECT_THAT(error_of(real.acquire_thread_vm(default_vm_image(), "", settings)),
              HasSubstr("failed to acquire the sandbox: the local VM runtime is not installed"));
  // The folder without a vm.json does not count as a VM.
  EXPECT_THAT(must(qemu->list()), ElementsAre("tavix-whole"));
  EXPECT_EQ(error_of(qemu->remove("../work")), "not the name of a VM: ../work");
}

}  // namespace
}  // namespace tavix::vm
