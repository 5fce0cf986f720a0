// What announcements need from the layers above them. The application plugs these in; all are safe on
// any thread.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include <tavix/base/result.h>
#include <tavix/core/model_client.h>

#include "announcements/store/roster.h"
#include "chat_store/model_connection.h"

namespace tavix::announcements {

class ModelAccess {
 public:
  enum class Failure { Authorization, Client };

  virtual ~ModelAccess() = default;

  // A client whose requests end when `stop` is requested.
  virtual Result<std::unique_ptr<core::ModelClient>, ErrorOf<Failure>> open_model_client(
      const ModelConnection& connection, bool scheduled, std::stop_token stop) = 0;
};

// The chat turns in which bots work.
class MissionTurns {
 public:
  struct End {
    bool completed = false;  // neither failed nor cancelled
    std::string answer;
  };

  virtual ~MissionTurns() = default;

  // Runs the turn of a plan's task in its thread and blocks until it has ended. Fails when it cannot start.
  virtual Result<End> run_mission_turn(const std::string& thread_id, const std::string& brief,
                                       bool scheduled) = 0;
  // One entry for each turn in progress.
  virtual std::vector<std::string> running_bot_ids() = 0;
};

// Bots taken up by work outside their turns, such as a meeting. Removing one of them requests `stop()`,
// and waits until this goes.
class Engagement {
 public:
  Engagement(std::stop_token stop, std::function<void()> release)
      : stop_(std::move(stop)), release_(std::move(release)) {}
  Engagement(Engagement&& other) noexcept
      : stop_(std::move(other.stop_)), release_(std::exchange(other.release_, nullptr)) {}
  Engagement& operator=(Engagement&&) = delete;
  ~Engagement() {
    if (release_) release_();
  }

  const std::stop_token& stop() const { return stop_; }

 private:
  std::stop_token stop_;
  std::function<void()> release_;
};

class Engagements {
 public:
  virtual ~Engagements() = default;

  // Fails while one of the bots is being removed.
  virtual Result<Engagement> engage(std::vector<std::string> bot_ids) = 0;
};

// Implemented in announcements/coordination.
class Meetings {
 public:
  virtual ~Meetings() = default;

  // Blocks until the meeting has stored its result. A failure is for the caller to store. Once `stop` is
  // requested, the meeting asks and stores nothing more, and fails.
  virtual Result<> run_roundtable(const std::string& announcement_id,
                                  std::span<const Participant> participants, bool scheduled,
                                  std::stop_token stop) = 0;
};

// Implemented in announcements/coordination.
class PlanRuns {
 public:
  virtual ~PlanRuns() = default;

  // Runs the queued tasks of a plan in the state `running`, on a thread of its own.
  virtual void spawn_plan_execution(std::string plan_id, bool scheduled) = 0;
};

}  // namespace tavix::announcements
