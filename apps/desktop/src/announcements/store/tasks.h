// The moves of an approved task between its states, each a statement guarded by the state it leaves. A move
// that finds the task elsewhere changes nothing. docs/announcements.md draws them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "announcements/plan/task_view.h"
#include "announcements/store/announcements.h"

namespace tavix::announcements {

// For a task whose mission ended inside a tool, whether cut short by a cancel or by a crash.
inline constexpr std::string_view operation_interrupted =
    "Operation interrupted. Verify its result before retrying.";

// Queued to running. Having a checkpoint, even an empty one, is what lets the task be resumed after a
// restart. False when the task was not queued.
Result<bool> claim_task(sql::Executor& database, std::string_view plan_id, std::string_view task_id);

// Queued to blocked, since a prerequisite did not complete. Gives the number of tasks changed.
Result<std::int64_t> block_task(sql::Executor& database, std::string_view plan_id, std::string_view task_id);

// Running to how the mission ended: `state` is Ready, Failed or Unconfirmed, and `text` the output or the
// error. What the mission itself stored comes first: a claimed operation whose effect is unknown, as after a
// crash, makes it unconfirmed with `operation_interrupted`, and a stored output makes it ready.
Result<> settle_task(sql::Executor& database, std::string_view plan_id, std::string_view task_id,
                     TaskState state, std::string text);

// Running to finished, once no task is queued or running. False when the plan has gained tasks since it was
// read, or is no longer running.
Result<bool> finish_plan(sql::Executor& database, std::string_view plan_id);

// A run that cannot go on: running tasks become unconfirmed, queued ones blocked, and the plan interrupted.
Result<> interrupt_plan(Announcements& announcements, std::string_view plan_id);

}  // namespace tavix::announcements
