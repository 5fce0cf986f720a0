#pragma once

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <tavix/base/mutex.h>

#include "announcements/agents/ports.h"

namespace tavix::announcements {

// Engagements as a removal sees them: remove() stops the work of a bot, and refuses it new work while it
// lasts.
class TestEngagements final : public Engagements {
 public:
  Result<Engagement> engage(std::vector<std::string> bot_ids) override {
    const MutexLock lock(mutex_);
    const auto removed = [&](const std::string& id) REQUIRES(mutex_) { return removed_.contains(id); };
    if (std::ranges::any_of(bot_ids, removed)) {
      return fail("This agent is being removed.");
    }
    auto work = std::make_shared<Work>(Work{std::move(bot_ids), {}});
    works_.push_back(work);
    return Engagement(work->stop.get_token(), [this, work] {
      const MutexLock lock(mutex_);
      std::erase(works_, work);
    });
  }

  // Then the bot is engaged as any other, for a removal waits until it is gone from the store.
  void removed(const std::string& bot_id) {
    const MutexLock lock(mutex_);
    removed_.erase(bot_id);
  }

  void remove(const std::string& bot_id) {
    std::vector<std::shared_ptr<Work>> stopped;
    {
      const MutexLock lock(mutex_);
      removed_.insert(bot_id);
      for (const auto& work : works_) {
        if (std::ranges::count(work->bot_ids, bot_id) > 0) stopped.push_back(work);
      }
    }
    for (const auto& work : stopped) work->stop.request_stop();
  }

  std::size_t engaged() {
    const MutexLock lock(mutex_);
    return works_.size();
  }

 private:
  struct Work {
    std::vector<std::string> bot_ids;
    std::stop_source stop;
  };

  Mutex mutex_;
  std::vector<std::shared_ptr<Work>> works_ GUARDED_BY(mutex_);
  std::set<std::string, std::less<>> removed_ GUARDED_BY(mutex_);
};

}  // namespace tavix::announcements
