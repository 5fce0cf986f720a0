#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "announcements/plan/plan.h"

namespace tavix::announcements {

inline constexpr std::size_t max_report_bytes = 24576;
inline constexpr std::size_t max_task_title_bytes = 160;

// What the team leads have offered in one meeting.
struct BacklogOffers {
  // The members of every department whose lead answered, even with no items. They take offered work only.
  IdSet led_members;
  // By offer id: "item1", "item2" and so on.
  std::map<std::string, Deliverable, std::less<>> items;
};

// Reads a decider's answer as a plan, with the tasks that name an offer completed from it. A failure
// is the first broken rule, worded as an instruction because the next decider is shown it.
Result<Plan> validate_draft_plan(std::string_view answer, const IdSet& participant_ids,
                                 const BacklogOffers& offers);

}  // namespace tavix::announcements
