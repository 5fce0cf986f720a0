// What announcements need from the layers above them. The application plugs these in; all are safe on
// any thread.
#pragma once

#include <memory>
#include <span>
#include <stop_token>
#include <string>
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

// Implemented in announcements/coordination.
class Meetings {
 public:
  virtual ~Meetings() = default;

  // Blocks until the meeting has stored its result. A failure is for the caller to store.
  virtual Result<> run_roundtable(const std::string& announcement_id,
                                  std::span<const Participant> participants, bool scheduled) = 0;
};

// Implemented in announcements/coordination.
class PlanRuns {
 public:
  virtual ~PlanRuns() = default;

  // Runs the queued tasks of a plan in the state `running`, on a thread of its own.
  virtual void spawn_plan_execution(std::string plan_id, bool scheduled) = 0;
};

}  // namespace tavix::announcements
