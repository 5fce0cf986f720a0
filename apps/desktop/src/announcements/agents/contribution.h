// Asking one agent for one answer, without tools. Meetings, reviews, metrics and the Director all ask so.
#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "announcements/store/roster.h"

namespace tavix::announcements {

struct ContributionRequest {
  std::string_view instructions;  // the agent's role is added to them
  std::string_view message;
  bool scheduled = false;  // work that no person started, which a connection must allow
};

struct ContributionOutcome {
  enum class Kind {
    Contributed,
    Rejected,     // the model answered, but not usably
    NotSent,      // no request left the program
    Unconfirmed,  // a request may have arrived, but no answer came
  };

  Kind kind = Kind::NotSent;
  std::string text;  // the trimmed answer, or else the message for the user

  bool contributed() const { return kind == Kind::Contributed; }
  bool operator==(const ContributionOutcome&) const = default;
};

class Contributors {
 public:
  virtual ~Contributors() = default;

  // Blocks until the model has answered; safe on any thread. Gives nothing when `stop` ended the request.
  // The caller then stores no outcome: after a quit, the next start repairs what was under way.
  virtual std::optional<ContributionOutcome> request_contribution(const Participant& agent,
                                                                  const ContributionRequest& request,
                                                                  std::stop_token stop) = 0;
};

}  // namespace tavix::announcements
