/*
 * Implements the interfaces through which coordination reaches the outside, so that a test can
 * script the answers and see what was asked. A mission turn is recorded and then answered by
 * `work`, while notifications collect in a list. Both can happen on worker threads, so tests wait
 * with settle() before they check results.
 */
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <tavix/base/mutex.h>

#include "announcements/agents/ports.h"
#include "announcements/testing/announcements_fixture.h"
#include "mission_notifications/mission_notifications.h"
#include "updates/update_gate.h"

namespace tavix::announcements {

// Stands in for chat turns, the update gate and the desktop.
class CoordinationFixture : public AnnouncementsFixture,
                            protected MissionTurns,
                            protected updates::UpdateGate,
                            protected desktop::Window,
                            protected desktop::Notifier {
 protected:
  struct Turn {
    std::string task_id;
    std::string thread_id;
    json::Value brief;
    bool scheduled = false;
  };

  // Workers call into this object, so they must be idle before its members are destroyed.
  void TearDown() override { quit(); }

  void quit() {
    workers.request_stop();
    settle();
  }
  // Fails the test when work outlasts the patience, instead of hanging.
  void settle() { EXPECT_TRUE(workers.wait_until_idle(test::patience)); }

  std::vector<Turn> turns() {
    const MutexLock lock(mutex_);
    return turns_;
  }
  // What the user is shown once the notifications' delay has passed.
  std::vector<std::string> shown_notifications() {
    while (!workers.wait_until_idle(1ms)) clock.advance(1s);
    return shown_;
  }

  Result<End> run_mission_turn(const std::string& thread_id, const std::string& brief,
                               bool scheduled) override {
    const auto document = test::parse_json(brief);
    const Turn turn{document["task"]["id"].string_or(), thread_id, document, scheduled};
    {
      // Recorded before `work` runs, so turns() also shows a turn in progress. The lock ends
      // first, because `work` may block or call turns() itself.
      const MutexLock lock(mutex_);
      turns_.push_back(turn);
    }
    return work(turn);
  }
  std::vector<std::string> running_bot_ids() override { return running_bots; }
  Result<> require_up_to_date() const override {
    return update_is_pending ? Result<>(fail("Update")) : Result<>();
  }

  void present() override {}
  bool is_focused() const override { return true; }
  Result<> notify(const std::string&, const std::string& body) override {
    shown_.push_back(body);
    return {};
  }

  std::function<Result<End>(const Turn&)> work = [](const Turn& turn) {
    return End{true, "Did " + turn.task_id};
  };
  // Not guarded, so set it while no worker can read it.
  std::vector<std::string> running_bots;
  // Atomic, so a test may change it while workers run.
  std::atomic<bool> update_is_pending = false;
  Workers workers;
  MissionNotifications notifications{*this, *this, clock, workers};

 private:
  Mutex mutex_;
  std::vector<Turn> turns_ GUARDED_BY(mutex_);
  std::vector<std::string> shown_;  // Written by the workers, read once they are idle.
};

}  // namespace tavix::announcements
