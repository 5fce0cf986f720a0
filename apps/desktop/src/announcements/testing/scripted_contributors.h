/*
 * Answers contribution requests in tests from a replaceable function and keeps a copy of each
 * question for the test to read back. A request is recorded first, then answered, and the answer
 * is dropped if a stop was requested meanwhile. The mutex guards the record alone, so the function
 * is called without it.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <tavix/base/mutex.h>

#include "announcements/agents/contribution.h"

namespace tavix::announcements {

// Agents that answer as the test says, and a record of what they were asked.
class ScriptedContributors final : public Contributors {
 public:
  struct Asked {
    std::string agent_id;
    std::string instructions;
    std::string message;
    bool scheduled = false;
  };

  static ContributionOutcome says(std::string text) {
    return {ContributionOutcome::Kind::Contributed, std::move(text)};
  }

  // Set it while no request is under way.
  std::function<ContributionOutcome(const Asked&)> answer = [](const Asked&) { return says("A note"); };

  std::optional<ContributionOutcome> request_contribution(const Participant& agent,
                                                          const ContributionRequest& request,
                                                          std::stop_token stop) override {
    const Asked question{agent.id, std::string(request.instructions), std::string(request.message),
                         request.scheduled};
    {
      // The lock ends with this block, before the answer runs, so an answer may block or call
      // asked() without holding the mutex.
      const MutexLock lock(mutex_);
      asked_.push_back(question);
    }
    auto outcome = answer(question);
    // Checked after the answer, so a script that triggers the stop itself yields nullopt, with its
    // question still on record.
    if (stop.stop_requested()) return std::nullopt;
    return outcome;
  }

  std::vector<Asked> asked() {
    const MutexLock lock(mutex_);
    return asked_;
  }

 private:
  Mutex mutex_;
  std::vector<Asked> asked_ GUARDED_BY(mutex_);
};

}  // namespace tavix::announcements
