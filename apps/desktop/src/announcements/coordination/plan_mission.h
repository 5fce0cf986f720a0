#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "announcements/agents/ports.h"
#include "announcements/plan/task_view.h"
#include "announcements/store/announcements.h"
#include "announcements/store/tasks.h"
#include "updates/update_gate.h"

namespace tavix::announcements {

// All of these outlive every run of a plan.
struct ExecutionContext {
  Announcements& announcements;
  ChatStore& chat;
  MissionTurns& turns;
  const updates::UpdateGate& update_gate;
};

// A task that has just been set running.
struct MissionJob {
  std::string plan_id;
  PlanTask task;
  std::string brief;  // the mission's opening message, in JSON
  bool scheduled = false;
};

struct TaskOutcome {
  TaskState state = TaskState::Failed;  // Ready, Failed or Unconfirmed
  std::string text;                     // the written result, or else why there is none
};

inline constexpr std::string_view mission_incomplete =
    "The mission could not complete. Open the mission for details.";

// Carries a task out as a chat turn of its owner, in a thread that the task keeps over restarts. First waits,
// without a time limit, for an open business decision and for a pending update. Storing the outcome is up to
// the caller; there is none when `stop` was requested.
std::optional<TaskOutcome> run_plan_task(const ExecutionContext& context, const MissionJob& job,
                                         std::stop_token stop);

}  // namespace tavix::announcements
