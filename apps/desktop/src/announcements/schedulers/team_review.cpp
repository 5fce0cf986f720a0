/*
 * Decides whether a team meets about its part in a plan. The members are worked out first, then
 * the evidence is gathered from the plan, the database, the report folders and the team's memory.
 * A colleague may give advice on it, and the reviewer's answer is parsed into a decision, stored,
 * and followed by the meeting if there is one. A review that comes with a stored meeting and brief
 * skips all this and goes straight back to its meeting.
 */
#include "announcements/schedulers/team_review.h"

#include <algorithm>
#include <tuple>

#include <tavix/base/text.h>
#include <tavix/base/wait.h>

#include "announcements/coordination/meeting.h"
#include "announcements/plan/answer_text.h"
#include "announcements/schedulers/prompts.h"
#include "announcements/schedulers/report_files.h"
#include "announcements/store/announcement_view.h"
#include "announcements/store/measurements.h"

namespace tavix::announcements {
namespace {

constexpr std::size_t max_plan_bytes = 8000;
constexpr std::size_t max_previous_review_bytes = 3500;
constexpr std::size_t max_title_bytes = 120;
constexpr std::size_t max_measurements = 40;
constexpr std::size_t max_advice_bytes = 900;
constexpr std::size_t max_answer_bytes = 8192;

// Those who were in the team when the plan was announced, and still are.
Result<std::vector<Participant>> team_members(const ReviewContext& context, const DueReviewRow& review) {
  const auto recipient_ids = TRY(stored(team_recipient_ids(context.announcements.database(), review)));
  const auto bots = TRY(load_roster_bots(context.chat));
  std::vector<Participant> members;
  // The members keep the roster's order. The first of them reviews when the lead is not among
  // them, so that order decides who stands in.
  for (const auto& bot : bots) {
    if (recipient_ids.contains(bot.id) && TRY(context.chat.teams().team_of_bot(bot.id)) == review.team_id) {
      members.push_back(participant_of(context.chat, bot));
    }
  }
  return members;
}

// The task's instructions are left out here. The reviewer gets those of the backlog items
// separately, and the peer does not see them.
json::Value task_entry(const PlanTaskView& task) {
  return json::Object{{"id", task.id},
                      {"title", text::first_bytes(task.title, max_title_bytes)},
                      {"state", name_of(task.state)},
                      {"day", task.day},
                      {"ownerId", task.owner_id},
                      {"dependsOn", task.depends_on},
                      {"pendingDecision", task.awaiting_approval}};
}

// Holds one review from the evidence to the end of its meeting. It keeps references to the
// caller's objects, so it must not outlive the call that made it.
class TeamReview {
 public:
  TeamReview(const ReviewContext& context, const DueReviewRow& review, const CoordinationView& plan,
             std::span<const Participant> members, std::stop_token stop)
      : context_(context), review_(review), plan_(plan), members_(members), stop_(std::move(stop)) {}

  Result<> hold() const {
    const auto lead_id = TRY(context_.chat.teams().lead_of_bot(members_.front().id));
    // A lead who did not receive the plan is not among the members. The first member then reviews
    // in the lead's place and may still call a meeting.
    const auto lead = std::ranges::find(members_, lead_id, &Participant::id);
    const auto& reviewer = lead == members_.end() ? members_.front() : *lead;
    // Leaving before anything is stored keeps the team due, so a later pass can try again once the
    // model is usable.
    if (!check_scheduled_connection(context_.chat, reviewer.id)) return {};

    const auto evidence = TRY(gather_evidence());
    auto decision = TRY(ask_for_decision(reviewer, evidence));
    // The stop is checked again after the answer has come, because a removal or a quit during the
    // request must keep the decision from being stored.
    if (!decision || stop_.stop_requested()) return {};
    // Only a lead orders the team's work.
    if (lead == members_.end()) decision->priority.clear();

    // The brief carries the full evidence because it is stored with the review: a meeting that
    // broke off goes on from this text, and nothing is gathered again. The reason comes first, and
    // its first line becomes the text of the meeting's submission.
    const auto brief =
        fmt::format("{}\n\n{}\n{}", decision->reason, meeting_prompt("source_rules"), evidence.dump());
    const auto meeting_id =
        TRY(record_team_review(context_.announcements, review_, reviewer.name, *decision, brief));
    if (!meeting_id) return {};
    return run_review_meeting(context_, *meeting_id, brief, members_);
  }

 private:
  bool is_member(std::string_view bot_id) const {
    return std::ranges::find(members_, bot_id, &Participant::id) != members_.end();
  }

  bool is_team_goal(std::string_view goal_id) const {
    return std::ranges::any_of(
        plan_.goals, [&](const Goal& goal) { return goal.id == goal_id && is_member(goal.owner_id); });
  }

  Result<json::Value> gather_evidence() const {
    json::Object evidence{{"date", review_.day},
                          {"plan", text::first_bytes(plan_.report.value_or(""), max_plan_bytes)},
                          {"sourceRules", meeting_prompt("source_rules")},
                          {"teamMemory", context_.second_brain.read_team_memory(review_.team_id)}};
    add_members(evidence);
    add_work(evidence);
    TRY(add_history(evidence));
    return json::Value(std::move(evidence));
  }

  void add_members(json::Object& evidence) const {
    for (const auto& member : members_) {
      evidence["agents"].push_back(agent_entry(member));
      evidence["reportsByOwner"].set(member.id, list_report_files(context_.data_folder, member.id));
    }
  }

  // Goals and tasks are limited to those the members own, but the states cover the whole plan. A
  // member's task may depend on one of another team, and its id in `dependsOn` would otherwise
  // have no state to look up.
  void add_work(json::Object& evidence) const {
    auto& goals = evidence["goals"] = json::Array();
    for (const auto& goal : plan_.goals) {
      if (is_member(goal.owner_id)) goals.push_back(json::to_value(goal));
    }
    auto& tasks = evidence["tasks"] = json::Array();
    auto& states = evidence["prerequisiteStates"] = json::Object();
    for (const auto& task : plan_.tasks) {
      if (is_member(task.owner_id)) tasks.push_back(task_entry(task));
      states.set(task.id, name_of(task.state));
    }
  }

  Result<> add_history(json::Object& evidence) const {
    auto& database = context_.announcements.database();
    // The limit applies to the whole plan and before the filter below. If 30 of the newest 40
    // measurements belong to other teams' goals, this team sees 10, the newest first.
    const auto latest =
        TRY(stored(database.query<std::tuple<std::string, std::string, std::string, std::optional<bool>>>(
            "SELECT goal_id, value, recorded_at, target_met FROM announcement_measurements "
            "WHERE announcement_id = ? ORDER BY sequence DESC LIMIT ?",
            review_.plan_id, max_measurements)));
    auto& measurements = evidence["measurements"] = json::Array();
    for (const auto& [goal_id, value, recorded_at, target_met] : latest) {
      if (is_team_goal(goal_id)) measurements.push_back(json::Array{goal_id, value, recorded_at, target_met});
    }

    const auto monitors = TRY(load_monitors(database, review_.plan_id));
    auto& states = evidence["monitor"] = json::Array();
    for (const auto& monitor : monitors) {
      if (is_team_goal(monitor.goal_id))
        states.push_back(json::Array{monitor.goal_id, std::string(name_of(monitor.state))});
    }

    // Reviews without a report are passed over, so this may be older than the team's last review.
    // When there is none, the entry is present but null.
    const auto previous = TRY(stored(database.query_optional<std::string>(
        "SELECT report FROM team_reviews WHERE plan_id = ? AND team_id = ? AND report IS NOT NULL "
        "ORDER BY day DESC LIMIT 1",
        review_.plan_id, review_.team_id)));
    evidence["previousReview"] =
        previous ? text::first_bytes(*previous, max_previous_review_bytes) : json::Value();
    return {};
  }

  // Nothing when the program quits or a member is removed.
  Result<std::optional<Decision>> ask_for_decision(const Participant& reviewer,
                                                   const json::Value& evidence) const {
    // The peer is asked first and sees the evidence alone. The advice, the backlog instructions
    // and the planning guides are added to the same request afterwards, for the reviewer.
    json::Value request = json::Object{{"evidence", evidence}};
    const auto peer =
        std::ranges::find_if(members_, [&](const Participant& member) { return member.id != reviewer.id; });
    const auto advice = peer == members_.end() ? std::nullopt : ask(*peer, request);
    // Advice is optional: a team of one, a failed request or an answer above 8192 bytes just
    // leaves it out. Advice of 5000 bytes is used, but cut to its first 900.
    if (advice && advice->contributed() && advice->text.size() <= max_answer_bytes) {
      request.set("peerAdvice", text::first_bytes(advice->text, max_advice_bytes));
    }
    request.set("backlog", backlog_instructions());
    request.set("planningGuides",
                planning_guides(context_.chat, {"backlog-refinement-advisor", "prioritization-advisor"}));

    const auto answer = ask(reviewer, request);
    // No outcome at all means that the review was stopped, which is no failure. An outcome without
    // a contribution is one, and its text becomes the error.
    if (!answer) return std::nullopt;
    if (!answer->contributed()) return fail(answer->text);
    if (answer->text.size() > max_answer_bytes) return fail("The model response was too long.");
    // A code fence around the JSON is tolerated. An unknown field fails the review, while
    // `priority` may be missing and is then empty, which leaves the backlog's order alone.
    return TRY(json::read<Decision>(strip_json_fence(answer->text)).or_fail("unverified"));
  }

  // Keyed by task id, the same ids that the decision's `priority` lists. Tasks that have left the
  // backlog state are not offered for ordering.
  json::Object backlog_instructions() const {
    json::Object instructions;
    for (const auto& task : plan_.tasks) {
      if (task.state == TaskState::Backlog && is_member(task.owner_id))
        instructions[task.id] = task.instructions;
    }
    return instructions;
  }

  std::optional<ContributionOutcome> ask(const Participant& agent, const json::Value& request) const {
    return context_.contributors.request_contribution(
        agent, {scheduler_prompt("team_review"), request.dump(), /*scheduled=*/true}, stop_);
  }

  const ReviewContext& context_;
  const DueReviewRow& review_;
  const CoordinationView& plan_;
  const std::span<const Participant> members_;  // never empty
  const std::stop_token stop_;
};

}  // namespace

Result<> run_team_review(const ReviewContext& context, const DueReviewRow& review) {
  const auto members = TRY(team_members(context, review));
  if (members.empty()) return {};
  // The decision was made and stored earlier, so no model is asked for it again. The meeting goes
  // on with the stored brief, but with the members of today.
  if (review.meeting_id && review.brief)
    return run_review_meeting(context, *review.meeting_id, *review.brief, members);

  const auto plan = TRY(load_announcement(context.announcements, review.plan_id));
  if (!plan.coordination) return fail("Missing plan");
  // The members are engaged before they are read again, so that a removal either stops the review, which then
  // asks and stores nothing more, or was over before.
  auto engagement = context.engagements.engage(ids_of(members));
  if (!engagement) return {};
  const auto present = TRY(team_members(context, review));
  if (present.empty()) return {};
  // Either source ends the review: the program's quit through the workers, or a member's removal
  // through the engagement. Both locals must live until `hold` returns.
  const LinkedStop stop(context.workers.stopping(), engagement->stop());
  return TeamReview(context, review, *plan.coordination, present, stop.token()).hold();
}

}  // namespace tavix::announcements
