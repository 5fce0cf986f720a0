#pragma once

#include "announcements/schedulers/review_context.h"

namespace tavix::announcements {

// Has each team that finished a plan and has nothing left to do look for one improvement to it, in a meeting
// whose proposal needs approval like any plan. That happens once for each plan and team, and in one pass only
// for a team's newest plan. Blocks until the meetings have ended.
Result<> run_idle_followups(const ReviewContext& context);

}  // namespace tavix::announcements
