#pragma once

#include <cstddef>

#include "announcements/schedulers/review_context.h"
#include "updates/update_gate.h"

namespace tavix::announcements {

// The slow beat of the teams: the idle follow-ups, then each team's daily review of each of its plans, and
// another try at every review meeting that broke off.
class ReviewScan {
 public:
  static constexpr std::size_t max_reviews_at_once = 4;

  explicit ReviewScan(ReviewContext context) : context_(std::move(context)) {}

  // A pass now and every quarter of an hour, but none while the gate refuses.
  void run_review_scan(const updates::UpdateGate& update_gate) const;

  // Blocks until every meeting that it began has ended. Failures are logged, and the next pass tries again.
  void run_once() const;

 private:
  Result<> run_due_reviews() const;

  const ReviewContext context_;
};

}  // namespace tavix::announcements
