// A plan's calendar. The day of approval is day 1; a task waits in the backlog until its day comes.
#pragma once

#include <string_view>

#include <tavix/base/time.h>

#include "announcements/plan/plan.h"
#include "announcements/store/announcements.h"

namespace tavix::announcements {

// Turns a draft into a running plan with the tasks of its first day. False when it was no draft.
Result<bool> approve_plan_on(Announcements& announcements, std::string_view plan_id, Date today);

// Moves the backlog items whose day has come into the plan's tasks, inside the caller's transaction.
// Returns their owners.
Result<IdSet> promote_due_backlog(sql::Transaction& transaction, std::string_view plan_id, Date today);

}  // namespace tavix::announcements
