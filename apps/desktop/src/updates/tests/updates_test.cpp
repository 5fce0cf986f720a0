/*
 * Tests version comparison and the update service against a scripted updater, a manual clock and
 * real workers. The service is driven through its public calls, and the results are read from the
 * gate's message, the published phases, the updater's counters and the record file. That file
 * carries a known release from one service to the next.
 */
#include "updates/updates.h"

#include <latch>

#include <tavix/testing/manual_clock.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

#include "updates/version.h"

namespace tavix::updates {
namespace {

using test::error_of;
using test::eventually;
using testing::ElementsAre;

// Parts compare as numbers, so 0.10.0 is newer than 0.9.9, and "00.009.9" equals it. Leading "v"s
// and a plus sign are accepted; anything but three numbers is not newer. 18446744073709551616 is
// 2^64, one more than 64 bits can hold.
TEST(Version, OnlyThreeGreaterNumbersAreNewer) {
  for (const auto* newer : {"0.9.10", "0.10.0", "vv0.9.10", "+1.00.0"})
    EXPECT_TRUE(is_newer_version(newer, "0.9.9")) << newer;
  for (const auto* other : {"0.9.9", "00.009.9", "0.8.99", "V1.0.0", "1.0.0-beta.1", "1.0", "1.0.0.1", "1..1",
                            " 1.0.0", "1.-0.0", "18446744073709551616.0.0", ""})
    EXPECT_FALSE(is_newer_version(other, "0.9.9")) << other;
  EXPECT_FALSE(is_newer_version("1.0.0", "dev"));
}

struct ScriptedUpdater final : Updater {
  Result<std::optional<Release>> check() override {
    ++checks;
    return offer;
  }
  Result<std::string> download(const Release&, const Progress& progress) override {
    ++downloads;
    // Holds the download until the test counts the latch down, so that the test can act while it
    // is still unfinished.
    may_download.wait();
    for (std::uint64_t received = 4; received <= 1000; received += 4) progress(received, 1000);
    return "package";
  }
  Result<> install(std::string_view) override { return installation; }
  void restart() override { ++restarts; }

  Result<std::optional<Release>> offer = std::nullopt;
  Result<> installation;
  std::latch may_download{1};
  // Atomic because the service may call the updater from other threads while the test reads the
  // counts.
  std::atomic<int> checks = 0, downloads = 0, restarts = 0;
};

class UpdatesTest : public testing::Test {
 protected:
  UpdatesTest() {
    events.listen("update://state", [this](std::string_view, std::string_view payload) {
      const auto phase = test::parse_json(payload)["phase"].string_or();
      // Every downloading event is counted, while `phases` records only changes, so repeated
      // progress does not fill it.
      progress_events += phase == "downloading" ? 1 : 0;
      if (phases.empty() || phases.back() != phase) phases.push_back(phase);
    });
  }

  Updates& start(Updater* with) {
    // emplace destroys the previous service and builds a new one on the same folder, as a restart
    // of the program would.
    return service.emplace("0.5.25", with, folder.path(), events, workers, clock);
  }
  void settle() { ASSERT_TRUE(workers.wait_until_idle(test::patience)); }
  std::string gate() { return error_of(service->require_up_to_date()); }
  os::Path record() { return folder / "updates.json"; }

  test::TempFolder folder;
  test::ManualClock clock;
  ScriptedUpdater updater;
  ipc::EventBus events;
  std::vector<std::string> phases;
  int progress_events = 0;
  std::optional<Updates> service;
  // Declared last and so destroyed first, while the service and all it refers to still exist.
  Workers workers;
};

TEST_F(UpdatesTest, WorkWaitsForTheFirstCheckButNotForItsSuccess) {
  updater.offer = fail("offline");
  auto& updates = start(&updater);
  EXPECT_EQ(gate(), "Checking for updates. Try again shortly.");

  updates.spawn_update_checks();
  // Once the check loop sleeps, its first check is over, so the state can be read without a race.
  clock.wait_for_sleepers();
  EXPECT_EQ(updates.snapshot().message, "offline");
  EXPECT_EQ(gate(), "(no error)");
  EXPECT_FALSE(exists(record()));

  clock.advance(1h);
  EXPECT_TRUE(eventually([&] { return updater.checks == 2; }));
}

TEST_F(UpdatesTest, ARecordedReleaseHoldsWorkBackUntilTheFeedWithdrawsIt) {
  test::write_file(record(), R"({"availableVersion":"0.5.26"})");
  start(nullptr);
  // Without an updater the recorded release cannot be installed, so it does not hold work back.
  // The record stays, as the next service shows.
  EXPECT_EQ(service->check_for_updates().message, "updates are not configured");
  EXPECT_EQ(gate(), "(no error)");

  updater.offer = fail("offline");
  // The check fails as in the test before, but here a newer release is already on record, so the
  // gate stays shut.
  start(&updater).check_for_updates();
  EXPECT_EQ(gate(), "Update tavix before continuing.");

  updater.offer = std::nullopt;
  EXPECT_EQ(service->check_for_updates().phase, UpdatePhase::UpToDate);
  EXPECT_EQ(gate(), "(no error)");
  EXPECT_EQ(test::read_file(record()), R"({"availableVersion":null})");
  EXPECT_EQ(error_of(service->install_update()), "No update is ready to install");
}

TEST_F(UpdatesTest, AFailedInstallationIsRetriedWithTheSameDownload) {
  updater.offer = Release{.version = "0.5.26"};
  updater.installation = fail("disk full");
  auto& updates = start(&updater);

  EXPECT_EQ(updates.check_for_updates().phase, UpdatePhase::Available);
  // The download cannot have finished yet, and this second check must not ask the updater again:
  // `checks` is still 1 at the end.
  updates.check_for_updates();
  updater.may_download.count_down();
  settle();
  EXPECT_THAT(phases, ElementsAre("checking", "available", "downloading", "installing", "error"));
  // The 250 reports are 0.4 percent apart, yet far fewer events go out. Roughly one report in
  // three is passed on, three steps being the first to exceed a whole percent.
  EXPECT_EQ(progress_events, 85);
  EXPECT_EQ(gate(), "Update tavix before continuing.");
  EXPECT_EQ(test::read_file(record()), R"({"availableVersion":"0.5.26"})");

  updates.spawn_update_checks();
  clock.wait_for_sleepers();
  updater.installation = {};
  // Installs the package already held: one download in all, and the only restart follows this
  // success, not the earlier failure.
  EXPECT_TRUE(updates.install_update());
  EXPECT_EQ(updater.checks, 1);
  EXPECT_EQ(updater.downloads, 1);
  EXPECT_EQ(updater.restarts, 1);
}

}  // namespace
}  // namespace tavix::updates
