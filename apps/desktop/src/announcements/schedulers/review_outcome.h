// What follows from a team's review: its record, a new order of the team's backlog, and perhaps a meeting.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "announcements/schedulers/review_context.h"

namespace tavix::announcements {

// One team's part in one plan, on one day. The last two are present when a meeting broke off.
struct DueReviewRow {
  std::string plan_id;
  std::string team_id;
  std::string day;
  std::optional<std::string> meeting_id = {};
  std::optional<std::string> brief = {};

  static Result<DueReviewRow> from_row(sql::Row& row);
};

// The reviewing agent's answer.
struct Decision {
  bool meet = false;
  std::string reason;
  std::vector<std::string> priority;  // ids of backlog items, the most valuable first

  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("meet", &Decision::meet,      //
                                              "reason", &Decision::reason,  //
                                              "priority", json::defaulted(&Decision::priority));
};

// The plan's recipients that were in the team when it was announced.
Result<IdSet> team_recipient_ids(sql::Executor& database, const DueReviewRow& review);

// Sorts the team's items within each day, among the places that they hold. Unlisted ones come last.
void reorder_backlog(std::span<PlanTask> backlog, const IdSet& team_bot_ids,
                     std::span<const std::string> priority);

// Stores the review with its priorities, and gives the id for its meeting if it asks for one. A second review
// of the same day changes nothing and gives nothing.
Result<std::optional<std::string>> record_team_review(Announcements& announcements,
                                                      const DueReviewRow& review, std::string_view agent_name,
                                                      const Decision& decision, std::string_view brief);

// Takes up a review's meeting that broke off: it keeps every note that was given, and clears the way to ask
// for the others. False unless the meeting was interrupted or failed.
Result<bool> reset_meeting(Announcements& announcements, std::string_view id);

// Creates the meeting, or takes it up where it broke off, and blocks until it has ended. The meeting's own
// failure is stored with it and is none of this call.
Result<> run_review_meeting(const ReviewContext& context, const std::string& meeting_id,
                            std::string_view brief, std::span<const Participant> members);

}  // namespace tavix::announcements
