// Before a plan is decided, each team's lead says what the team should take on and who should do it.
#pragma once

#include <string_view>

#include "announcements/coordination/meeting.h"
#include "announcements/plan/validation.h"

namespace tavix::announcements {

// Asks the lead of every team in the meeting. A lead who cannot answer ends the meeting.
Result<BacklogOffers> collect_backlog_offers(const Meeting& meeting);

// Adds the items of a lead's answer to `offers`, all or none. A failure is worded for the lead's second try.
Result<> check_backlog_offer(BacklogOffers& offers, const InstalledTeam& team, std::string_view answer);

}  // namespace tavix::announcements
