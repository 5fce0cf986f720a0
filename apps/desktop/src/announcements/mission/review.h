#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "announcements/plan/proposal.h"

namespace tavix::announcements::mission {

// Let the operation run.
struct Execute {};

// Answer the agent instead of running the operation.
struct Advise {
  std::string answer;
};

// Hand a choice to the user.
struct Business {
  BusinessCategory category = BusinessCategory::Budget;
  std::string question;
  std::string recommendation;
  std::string impact;
};

// The Director's answer.
using Review = std::variant<Execute, Advise, Business>;

// Reads a JSON object tagged by "kind", with or without a code fence around it.
Result<Review> read_review(std::string_view answer);

}  // namespace tavix::announcements::mission
