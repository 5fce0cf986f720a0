#pragma once

#include <span>
#include <string_view>

#include "announcements/store/coordination.h"

namespace tavix::announcements {

// The sources that a goal can be measured from without a report file: a team's own task counts.
inline constexpr std::string_view completed_tasks_source = "office:completed";
inline constexpr std::string_view blocked_tasks_source = "office:blocked";

// Ends a review's meeting with the decider's answer: stores its report, adds its new goals to the reviewed
// plan and finishes the meeting, all or nothing. A refusal is worded for the next decider.
Result<> apply_review_report(Announcements& announcements, std::string_view meeting_id,
                             const ReviewSummary& review, std::string_view answer,
                             const IdSet& participant_ids);

// The sources of the goals that these agents own.
IdSet collect_goal_keys(std::span<const Goal> goals, const IdSet& owner_ids);

}  // namespace tavix::announcements
