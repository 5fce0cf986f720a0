/*
 * Runs the periodic pass over the teams: idle follow-ups first, then a query for the due reviews,
 * which are worked off a few at a time through a queue on the shared workers. The pass waits for
 * its reviews before it returns. Since what is due is read from the database each time, a team
 * that was passed over is simply found again.
 */
#include "announcements/schedulers/review_scan.h"

#include <tavix/base/log.h>

#include "announcements/schedulers/idle_followups.h"
#include "announcements/schedulers/team_review.h"
#include "announcements/schedulers/work_queue.h"
#include "announcements/store/coordination.h"

namespace tavix::announcements {
namespace {

constexpr Log logger{"tavix_desktop::announcements::coordination::review"};
constexpr auto period = 15min;

// A team gets no new review of a plan while the meeting of an earlier one has no report.
constexpr std::string_view due_reviews = R"sql(
  SELECT DISTINCT c.announcement_id, r.team_id, ?1, NULL, NULL
  FROM announcement_coordination c CROSS JOIN announcement_recipients r USING (announcement_id)
  WHERE r.team_id <> 'independent' AND c.state IN ('running', 'finished') AND c.report IS NOT NULL
  AND (c.approved_on IS NOT NULL OR EXISTS (SELECT 1 FROM announcement_tasks WHERE announcement_id = c.announcement_id))
  AND NOT EXISTS (
    SELECT 1 FROM team_reviews WHERE plan_id = c.announcement_id AND team_id = r.team_id AND day >= ?1)
  AND NOT EXISTS (
    SELECT 1 FROM team_reviews
    WHERE plan_id = c.announcement_id AND team_id = r.team_id AND meeting_id IS NOT NULL AND report IS NULL)
  UNION ALL
  SELECT v.plan_id, v.team_id, v.day, v.meeting_id, v.brief
  FROM team_reviews v LEFT JOIN announcement_coordination meeting ON meeting.announcement_id = v.meeting_id
  WHERE v.meeting_id IS NOT NULL AND v.report IS NULL
  AND (meeting.state IS NULL OR meeting.state IN ('interrupted', 'failed'))
)sql";

}  // namespace

void ReviewScan::run_review_scan(const updates::UpdateGate& update_gate) const {
  // The repeated call holds `this` and the gate by reference, so both must live until the workers
  // have stopped repeating it.
  context_.workers.repeat(context_.announcements.clock(), period, [this, &update_gate] {
    if (update_gate.require_up_to_date()) run_once();
  });
}

// The two halves fail separately: an error in the follow-ups is logged and the reviews still run.
void ReviewScan::run_once() const {
  const auto followed_up = run_idle_followups(context_);
  if (!followed_up) logger.warn("Idle team scan: {}", followed_up.error().message());
  const auto reviewed = run_due_reviews();
  if (!reviewed) logger.warn("Review scan: {}", reviewed.error().message());
}

Result<> ReviewScan::run_due_reviews() const {
  auto& announcements = context_.announcements;
  TRY(backfill_recipient_teams(announcements, context_.chat));
  const auto today = format_date(local_date(announcements.clock().now()));
  // Rows from the query's first half have no meeting and lead to a new review. Those from the
  // second half carry the meeting's id and brief, and keep the day of their own review, which may
  // lie before `today`.
  const auto due = TRY(stored(announcements.database().query<DueReviewRow>(due_reviews, today)));

  WorkQueue reviews(context_.workers, max_reviews_at_once);
  for (const auto& review : due) {
    reviews.post([this, &review] {
      const auto held = run_team_review(context_, review);
      if (!held) logger.warn("Team review: {}", held.error().message());
    });
  }
  // The posted calls refer to elements of `due`, so this function must not return before the queue
  // is empty.
  reviews.wait_until_empty();
  return {};
}

}  // namespace tavix::announcements
