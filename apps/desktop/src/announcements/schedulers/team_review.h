#pragma once

#include "announcements/schedulers/review_outcome.h"

namespace tavix::announcements {

// The daily check of one team's part in a plan. The team's lead, or else its first member, weighs the
// evidence and a colleague's advice, and decides whether the team meets. Blocks until that meeting has ended.
//
// A team without members or without a usable model is passed over without a failure, and stays due.
Result<> run_team_review(const ReviewContext& context, const DueReviewRow& review);

}  // namespace tavix::announcements
