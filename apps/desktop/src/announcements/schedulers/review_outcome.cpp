/*
 * Stores what a review decided and carries out its meeting. The review row and the new backlog
 * order are written in one transaction, and the row holds the meeting's id before the meeting
 * itself exists. The meeting is then created under that id, so a later call with the same id can
 * create it, reset it after it broke off, or leave it alone.
 */
#include "announcements/schedulers/review_outcome.h"

#include <algorithm>

#include <tavix/base/text.h>
#include <tavix/base/uuid.h>

#include "announcements/plan/answer_text.h"

namespace tavix::announcements {
namespace {

constexpr std::size_t max_reason_bytes = 2000;

// Takes the team's items out, sorts them and puts them back into the same places, so the other
// teams' items keep their positions. For A1 B1 A2 A3, where B1 belongs to another team, and the
// priority [A3], the result is A3 B1 A1 A2.
void reorder_day(std::span<PlanTask> items, const IdSet& team_bot_ids,
                 std::span<const std::string> priority) {
  std::vector<PlanTask*> places;
  std::vector<PlanTask> own;
  for (auto& item : items) {
    if (!team_bot_ids.contains(item.owner_id)) continue;
    places.push_back(&item);
    own.push_back(std::move(item));
  }
  // The sort key is the item's position in `priority`. Unlisted items share the end position, so
  // they come last, and the stable sort keeps their earlier order.
  std::ranges::stable_sort(own, {},
                           [&](const PlanTask& item) { return std::ranges::find(priority, item.id); });
  for (std::size_t i = 0; i < own.size(); ++i) *places[i] = std::move(own[i]);
}

Result<> apply_priority(sql::Transaction& transaction, const DueReviewRow& review,
                        std::span<const std::string> priority) {
  auto backlog = TRY(transaction.query_one<std::vector<PlanTask>>(
      "SELECT backlog FROM announcement_coordination WHERE announcement_id = ?", review.plan_id));
  reorder_backlog(backlog, TRY(team_recipient_ids(transaction, review)), priority);
  // For a plan without approval this matches no row, which is no failure: the review is kept and
  // the backlog stays as it was.
  TRY(
      transaction.execute("UPDATE announcement_coordination SET backlog = ? WHERE announcement_id = ? AND "
                          "approved_on IS NOT NULL",
                          write_task_list(backlog), review.plan_id));
  return {};
}

}  // namespace

Result<bool> reset_meeting(Announcements& announcements, std::string_view id) {
  return stored(announcements.database().transaction([&](sql::Transaction& transaction) -> Result<bool> {
    // The first caller moves the meeting back to 'coordinating'. Another one then matches no row,
    // gets false and does not deliver it a second time.
    const auto reopened =
        TRY(transaction.execute("UPDATE announcement_coordination SET state = 'coordinating', error = NULL "
                                "WHERE announcement_id = ? AND state IN ('interrupted', 'failed')",
                                id));
    if (reopened != 1) return false;
    TRY(
        transaction.execute("UPDATE announcement_recipients SET delivery = 'queued', error = NULL "
                            "WHERE announcement_id = ? AND contribution IS NULL",
                            id));
    TRY(transaction.execute(
        "DELETE FROM announcement_round_messages WHERE announcement_id = ? AND content IS NULL", id));
    return true;
  }));
}

Result<DueReviewRow> DueReviewRow::from_row(sql::Row& row) {
  DueReviewRow review;
  TRY(row.read(review.plan_id, review.team_id, review.day, review.meeting_id, review.brief));
  return review;
}

Result<IdSet> team_recipient_ids(sql::Executor& database, const DueReviewRow& review) {
  const auto ids = TRY(database.query<std::string>(
      "SELECT bot_id FROM announcement_recipients WHERE announcement_id = ? AND team_id = ?", review.plan_id,
      review.team_id));
  return IdSet(ids.begin(), ids.end());
}

// Works on runs of neighbours with the same day, so the backlog has to be grouped by day. A day
// that came up in two separate runs would be sorted within each run alone.
void reorder_backlog(std::span<PlanTask> backlog, const IdSet& team_bot_ids,
                     std::span<const std::string> priority) {
  for (auto first = backlog.begin(); first != backlog.end();) {
    const auto last =
        std::find_if(first, backlog.end(), [&](const PlanTask& item) { return item.day != first->day; });
    reorder_day({first, last}, team_bot_ids, priority);
    first = last;
  }
}

Result<std::optional<std::string>> record_team_review(Announcements& announcements,
                                                      const DueReviewRow& review, std::string_view agent_name,
                                                      const Decision& decision, std::string_view brief) {
  if (!is_filled(decision.reason, max_reason_bytes)) return fail("Invalid review reason");
  // Without a meeting both columns stay null, and the scan looks for broken-off meetings only
  // among rows with a `meeting_id`.
  const auto meeting_id = decision.meet ? std::optional(new_id()) : std::nullopt;
  const auto meeting_brief = decision.meet ? std::optional(brief) : std::nullopt;
  const bool recorded =
      TRY(stored(announcements.database().transaction([&](sql::Transaction& transaction) -> Result<bool> {
        const auto inserted = TRY(transaction.execute(
            "INSERT INTO team_reviews (plan_id, team_id, day, agent, reason, meeting_id, brief) "
            "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (plan_id, team_id, day) DO NOTHING",
            review.plan_id, review.team_id, review.day, agent_name, decision.reason, meeting_id,
            meeting_brief));
        if (inserted == 1 && !decision.priority.empty())
          TRY(apply_priority(transaction, review, decision.priority));
        return inserted == 1;
      })));
  // Nothing is returned both for a review without a meeting and for one that was already recorded.
  // The caller has no more to do in either case.
  return recorded ? meeting_id : std::nullopt;
}

Result<> run_review_meeting(const ReviewContext& context, const std::string& meeting_id,
                            std::string_view brief, std::span<const Participant> members) {
  const auto lines = text::lines(text::trim(brief));
  const Submission submission{meeting_id, std::string(lines.empty() ? "" : lines.front()),
                              recipients_of(members)};
  const auto created = TRY(insert_announcement(context.announcements, context.chat, submission));
  // A new meeting is delivered at once. One that exists is delivered only if the reset took it, so
  // a meeting that is still running or has finished is not started again.
  if (created || TRY(reset_meeting(context.announcements, meeting_id))) {
    context.deliveries.deliver_scheduled(meeting_id, members, brief);
  }
  return {};
}

}  // namespace tavix::announcements
