// The end of a meeting. Those who validated are asked in turn, team leads first, until an answer passes its
// check and is stored. Each is told why the last answer was refused; when none is left, that is the failure.
#pragma once

#include <vector>

#include "announcements/coordination/meeting.h"
#include "announcements/plan/validation.h"

namespace tavix::announcements {

// Whoever's plan is stored becomes its Director.
Result<> decide_plan(const Meeting& meeting, std::vector<Participant> validators,
                     const BacklogOffers& offers);

// For a meeting that has a review.
Result<> decide_review(const Meeting& meeting, std::vector<Participant> validators);

}  // namespace tavix::announcements
