/*
 * Lets the validators settle a meeting, either as a plan or as a review report. Both paths go
 * through ask_until_accepted, which asks one agent after another until `accept` takes an answer.
 * decide_plan keeps the accepted plan and stores it after the loop, while decide_review applies
 * the report inside `accept`, so an error in applying it also goes to the next agent as the draft
 * error.
 */
#include "announcements/coordination/decision.h"

#include <algorithm>

#include <tavix/base/function_ref.h>

#include "announcements/coordination/review_report.h"

namespace tavix::announcements {
namespace {

// Leads come first and both groups keep their order: a, L, b becomes L, a, b. An idle follow-up
// keeps the leads alone, so without one among the validators nobody is asked.
std::vector<Participant> deciders_among(std::vector<Participant> validators, const Meeting& meeting) {
  const auto others = std::ranges::stable_partition(validators, [&](const Participant& agent) {
    return std::ranges::any_of(meeting.teams,
                               [&](const InstalledTeam& team) { return team.lead == agent.id; });
  });
  if (meeting.is_idle_followup) validators.erase(others.begin(), others.end());
  return validators;
}

Result<> ask_until_accepted(const Meeting& meeting, std::vector<Participant> validators,
                            std::string_view instructions, json::Value input,
                            FunctionRef<Result<>(std::string_view answer)> accept) {
  // Also sent to the first decider, and returned as it is if nobody contributes.
  std::string draft_error = "No agent produced a valid plan.";
  for (const auto& decider : deciders_among(std::move(validators), meeting)) {
    input.set("selfId", decider.id);
    input.set("previousDraftError", draft_error);
    const auto outcome = TRY(meeting.ask(Phase::Decision, decider, instructions, input));
    if (!outcome.contributed()) continue;
    const auto accepted = accept(outcome.text);
    if (accepted) return {};
    draft_error = accepted.error().message();
  }
  return fail(draft_error);
}

}  // namespace

Result<> decide_plan(const Meeting& meeting, std::vector<Participant> validators,
                     const BacklogOffers& offers) {
  json::Object offered;
  for (const auto& [id, item] : offers.items) offered.emplace(id, json::to_value(item));
  auto input = meeting.context;
  input.set("offers", std::move(offered));
  input.set("planningGuides",
            planning_guides(meeting.chat, {"prioritization-advisor", "roadmap-planning", "sprint-planning"}));

  Plan plan;
  const auto accept = [&](std::string_view answer) -> Result<> {
    // A draft that fails the check below stays in `plan`, but `plan` is read only after a later
    // draft has been accepted and replaced it.
    plan = TRY(validate_draft_plan(answer, meeting.participant_ids(), offers));
    if (meeting.is_idle_followup && plan.tasks.size() > 1) {
      return fail("An idle follow-up may propose at most one task.");
    }
    return {};
  };
  TRY(ask_until_accepted(meeting, std::move(validators), meeting_prompt("decision"), std::move(input),
                         accept));
  TRY(meeting.go_on());
  return finish_coordination(meeting.announcements, meeting.id, plan);
}

// Needs meeting.review to be set: value() throws otherwise.
Result<> decide_review(const Meeting& meeting, std::vector<Participant> validators) {
  const auto instructions =
      fmt::format("{} {}", meeting_prompt("review_synthesis"), meeting_prompt("source_rules"));
  const auto accept = [&](std::string_view answer) -> Result<> {
    TRY(meeting.go_on());
    return apply_review_report(meeting.announcements, meeting.id, meeting.review.value(), answer,
                               meeting.participant_ids());
  };
  return ask_until_accepted(meeting, std::move(validators), instructions, meeting.context, accept);
}

}  // namespace tavix::announcements
