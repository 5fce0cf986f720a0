// Business decisions: a mission stores its Director's proposal and waits until the user has decided.
#pragma once

#include <optional>
#include <stop_token>
#include <string_view>

#include "announcements/plan/proposal.h"
#include "announcements/store/announcements.h"

namespace tavix::announcements::mission {

// The proposal of the running task in `thread_id` that is open, or decided and not yet acted on.
Result<std::optional<Proposal>> load_proposal(Announcements& announcements, std::string_view thread_id);

// Fails when the task already has a proposal or is in the middle of an operation.
Result<> request_decision(Announcements& announcements, std::string_view thread_id, const Proposal& proposal);

enum class Decision {
  Proceed,  // approved, or none was asked for
  Rejected,
  Stopped,  // still open when the wait was ended
};

// Blocks, without a time limit, while a proposal of the running task in `thread_id` is open.
Result<Decision> wait_for_decision(Announcements& announcements, std::string_view thread_id,
                                   std::stop_token stop);

// The user's answer. Fails when the proposal is not open.
Result<> decide(Announcements& announcements, std::string_view proposal_id, bool approved);

}  // namespace tavix::announcements::mission
