/*
 * Checks how mission outcomes and messages gather into one desktop notification after a delay. The
 * fixture is itself the window and the notifier, so a test sets the focus and reads back what
 * would be shown.
 */
#include "mission_notifications/mission_notifications.h"

#include <atomic>

#include <tavix/testing/manual_clock.h>
#include <tavix/testing/testing.h>

namespace tavix {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using enum MissionNotifications::Outcome;

class MissionNotificationsTest : public testing::Test,
                                 protected desktop::Window,
                                 protected desktop::Notifier {
 protected:
  void present() override {}
  bool is_focused() const override { return focused; }
  Result<> notify(const std::string& title, const std::string& body) override {
    shown.push_back(title + ": " + body);
    return {};
  }

  // The sleep must have begun before the clock moves, or the advance would not end it. Once the
  // workers are idle, shown can be read without a lock, and emptying it readies the next batch.
  std::vector<std::string> after_the_delay() {
    clock.wait_for_sleepers();
    clock.advance(8s);
    EXPECT_TRUE(workers.wait_until_idle(test::patience));
    return std::exchange(shown, {});
  }

  std::atomic<bool> focused = false;
  std::vector<std::string> shown;
  test::ManualClock clock;
  Workers workers;
  // Declared last, so it is destroyed first, while the clock and workers it uses still exist.
  MissionNotifications notifications{*this, *this, clock, workers};
};

TEST_F(MissionNotificationsTest, CountsEachBatchInOneLine) {
  const std::pair<std::vector<MissionNotifications::Outcome>, std::string> cases[] = {
      {{Completed}, "Mission complete"},
      {{Completed, Completed, Completed}, "3 missions completed"},
      {{Failed}, "Mission failed"},
      {{Failed, Failed}, "2 missions failed"},
      {{Failed, Completed, Failed}, "Missions completed (1) · failed (2)"},
  };
  // The cases share one fixture, so each also shows that the counts restart after a batch.
  for (const auto& [outcomes, line] : cases) {
    for (const auto outcome : outcomes) notifications.notify(outcome);
    EXPECT_THAT(after_the_delay(), ElementsAre("tavix: " + line));
  }
}

TEST_F(MissionNotificationsTest, AFocusedWindowHidesCountsButNotMessages) {
  notifications.notify(Failed);
  focused = true;
  EXPECT_THAT(after_the_delay(), IsEmpty());

  // This completion is never shown, as it is reported under focus, and the failure hidden above is
  // not carried over either: the last line says "Mission failed", not "2 missions failed". The
  // repeated "Task ready" appears once.
  notifications.notify(Completed);
  for (const auto* message : {"Task ready", "Decision needed", "Task ready"}) notifications.notify(message);
  focused = false;
  notifications.notify(Failed);
  EXPECT_THAT(after_the_delay(), ElementsAre("tavix: Decision needed\nTask ready\nMission failed"));
}

}  // namespace
}  // namespace tavix
