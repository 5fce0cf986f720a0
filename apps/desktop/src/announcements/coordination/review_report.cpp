/*
 * Turns the decider's answer into the end of a review. The answer is parsed and its report checked
 * before the transaction opens; inside it, the proposed goals are checked against the evidence in
 * the brief and merged with those of the reviewed plan. Two coordination rows are then written:
 * the reviewed plan gets the goals, and the meeting becomes finished. An error on the way refuses
 * the whole answer.
 */
#include "announcements/coordination/review_report.h"

#include <algorithm>

#include <tavix/base/text.h>
#include <tavix/base/uuid.h>

#include "announcements/plan/answer_text.h"
#include "announcements/plan/validation.h"

namespace tavix::announcements {
namespace {

struct Revision {
  std::string report;
  std::vector<Goal> goals;

  // An answer with a field besides these two is refused, not read in part.
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("report", &Revision::report, "goals", &Revision::goals);
};

// A review's brief ends in a line of JSON.
json::Value evidence_of(const ReviewSummary& review) {
  const auto lines = text::lines(review.brief);
  // An empty brief, or a last line that is not JSON, gives null and no error.
  return lines.empty() ? json::Value() : json::parse(lines.back()).value_or(json::Value());
}

bool has_listed_source(const Goal& goal, const json::Value& evidence) {
  // Files are looked up under the goal's own owner, so one that is listed only for another agent
  // does not count.
  const auto files = evidence["reportsByOwner"][goal.owner_id].elements();
  return goal.source == completed_tasks_source || goal.source == blocked_tasks_source ||
         std::ranges::find(files, json::Value(goal.source)) != files.end();
}

// The plan's goals, followed by the proposed ones whose source the team does not measure yet.
Result<std::vector<Goal>> revised_goals(sql::Transaction& transaction, std::string_view meeting_id,
                                        const ReviewSummary& review, std::vector<Goal> proposed,
                                        const IdSet& participant_ids) {
  auto goals = TRY(stored(
      transaction.query_one<std::vector<Goal>>("SELECT goals FROM announcement_coordination WHERE "
                                               "announcement_id = ? AND state IN ('running', 'finished')",
                                               review.plan_id)));
  const auto recipients = TRY(stored(transaction.query<std::string>(
      "SELECT bot_id FROM announcement_recipients WHERE announcement_id = ?", meeting_id)));
  // These are the recipients of the review's meeting, not those of the plan under review. An owner
  // must be among them and among the participants.
  const IdSet recipient_ids(recipients.begin(), recipients.end());
  const auto evidence = evidence_of(review);

  // Goals of owners who are no longer recipients stay in the list but do not reserve their source,
  // so a present member can take it over.
  auto used_sources = collect_goal_keys(goals, recipient_ids);
  for (auto& goal : proposed) {
    // One bad goal refuses the whole answer, even if the others would pass.
    if (!has_listed_source(goal, evidence) || !goal.is_valid(participant_ids) ||
        !recipient_ids.contains(goal.owner_id)) {
      return fail("Use only listed sources and participant owners. Include every goal field.");
    }
    // A taken source is skipped without an error, whoever owns it. If two proposed goals both name
    // "office:completed", the first is added and the second dropped; if the plan already has one
    // from a present recipient, both are.
    if (!used_sources.insert(goal.source).second) continue;
    // Whatever id the answer gave is replaced, so it cannot clash with that of an existing goal.
    goal.id = new_id();
    goals.push_back(std::move(goal));
  }
  return goals;
}

}  // namespace

Result<> apply_review_report(Announcements& announcements, std::string_view meeting_id,
                             const ReviewSummary& review, std::string_view answer,
                             const IdSet& participant_ids) {
  auto revision = TRY(json::read<Revision>(strip_json_fence(answer)).or_fail("unverified"));
  if (!is_filled(revision.report, max_report_bytes)) return fail("Missing review report");
  const auto today = format_date(local_date(announcements.clock().now()));

  return announcements.transaction([&](sql::Transaction& transaction) -> Result<> {
    const auto goals =
        TRY(revised_goals(transaction, meeting_id, review, std::move(revision.goals), participant_ids));
    // A missing report is the condition, so a second answer for the same meeting matches no row
    // and fails below. The brief is overwritten with the reason, which is why the evidence is read
    // from the copy in `review`.
    const auto reviewed = TRY(stored(transaction.execute(
        "UPDATE team_reviews SET report = ?, brief = reason WHERE meeting_id = ? AND report IS NULL",
        revision.report, meeting_id)));
    if (reviewed != 1) return fail("Already reviewed");
    // This row is the reviewed plan's. Its metrics_since is set only if it was null, so a later
    // review does not move the start.
    TRY(stored(transaction.execute(
        "UPDATE announcement_coordination SET goals = ?, metrics_since = coalesce(metrics_since, ?) "
        "WHERE announcement_id = ?",
        write_goal_list(goals), today, review.plan_id)));
    TRY(stored(transaction.execute(
        "UPDATE announcement_coordination "
        "SET state = 'finished', active_agent_id = NULL, phase = 'decision', error = NULL "
        "WHERE announcement_id = ?",
        meeting_id)));
    return {};
  });
}

IdSet collect_goal_keys(std::span<const Goal> goals, const IdSet& owner_ids) {
  IdSet sources;
  for (const auto& goal : goals) {
    if (owner_ids.contains(goal.owner_id)) sources.insert(goal.source);
  }
  return sources;
}

}  // namespace tavix::announcements
