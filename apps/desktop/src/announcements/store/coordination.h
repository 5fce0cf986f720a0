// The durable state of a meeting and of the plan that it decided on. Every write is guarded by the state
// it expects, so a late one changes nothing and still succeeds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "announcements/plan/task_view.h"
#include "announcements/store/announcements.h"
#include "chat_store/teams.h"

namespace tavix::announcements {

enum class CoordinationState { Coordinating, Draft, Running, Finished, Failed, Interrupted };

constexpr auto enum_names(CoordinationState) {
  using enum CoordinationState;
  return names<CoordinationState>({{Coordinating, "coordinating"},
                                   {Draft, "draft"},
                                   {Running, "running"},
                                   {Finished, "finished"},
                                   {Failed, "failed"},
                                   {Interrupted, "interrupted"}});
}

enum class Phase { Discovery, Brainstorm, Discussion, Validation, Decision };

constexpr auto enum_names(Phase) {
  using enum Phase;
  return names<Phase>({{Discovery, "discovery"},
                       {Brainstorm, "brainstorm"},
                       {Discussion, "discussion"},
                       {Validation, "validation"},
                       {Decision, "decision"}});
}

// One bot's note in one round, or why there is none.
struct RoundMessage {
  Phase phase = Phase::Brainstorm;
  std::string bot_id;
  std::optional<std::string> content;
  std::optional<std::string> error;

  static constexpr auto fields = json::fields("phase", &RoundMessage::phase,      //
                                              "botId", &RoundMessage::bot_id,     //
                                              "content", &RoundMessage::content,  //
                                              "error", &RoundMessage::error);
};

// The team review that called a meeting.
struct ReviewSummary {
  std::string plan_id;
  std::string reason;
  std::string brief;  // for the meeting; not part of the JSON form
  std::optional<std::string> report;

  static constexpr auto fields = json::fields("planId", &ReviewSummary::plan_id,  //
                                              "reason", &ReviewSummary::reason,   //
                                              "report", &ReviewSummary::report);
};

struct CoordinationView {
  std::optional<ReviewSummary> review;
  CoordinationState state = CoordinationState::Coordinating;
  std::optional<std::string> error;
  std::optional<Phase> phase;
  std::optional<std::string> active_agent_id;
  std::optional<std::string> report;
  std::vector<Goal> goals;
  std::optional<std::string> approved_on;
  bool scheduled_access_needed = false;  // set by show_announcement() alone
  std::vector<RoundMessage> rounds;
  std::vector<PlanTaskView> tasks;  // those that are due, then the backlog

  static constexpr auto fields =
      json::fields("review", &CoordinationView::review,                                  //
                   "state", &CoordinationView::state,                                    //
                   "error", &CoordinationView::error,                                    //
                   "phase", &CoordinationView::phase,                                    //
                   "activeAgentId", &CoordinationView::active_agent_id,                  //
                   "report", &CoordinationView::report,                                  //
                   "goals", &CoordinationView::goals,                                    //
                   "approvedOn", &CoordinationView::approved_on,                         //
                   "scheduledAccessNeeded", &CoordinationView::scheduled_access_needed,  //
                   "rounds", &CoordinationView::rounds,                                  //
                   "tasks", &CoordinationView::tasks);
};

// How much of a coordination is loaded. Views over many plans leave out the long texts they do not show.
enum class Detail {
  Full,
  Tasks,    // without the rounds, the report and the review
  Outline,  // also without each task's instructions, output and business decision
};

// Nothing for an announcement that has no coordination, and for an unknown id.
Result<std::optional<CoordinationView>> load_coordination(Announcements& announcements, std::string_view id,
                                                          Detail detail = Detail::Full);
Result<std::optional<CoordinationView>> load_coordination(sql::Executor& database, std::string_view id,
                                                          Detail detail = Detail::Full);

Result<> set_coordination_phase(Announcements& announcements, std::string_view id, Phase phase,
                                std::string_view active_agent_id);
// A plan with tasks becomes a draft, one without is finished. The active agent becomes its Director.
Result<> finish_coordination(Announcements& announcements, std::string_view id, const Plan& plan);
Result<> fail_coordination(Announcements& announcements, std::string_view id, std::string_view error);
// For a meeting that may be resumed: its notes so far stay, and a resumed one asks only for those missing.
Result<> interrupt_coordination(Announcements& announcements, std::string_view id, std::string_view error);
inline constexpr std::string_view agent_removed_during_coordination =
    "An agent was removed during coordination.";
// Opens a meeting that never began or that a restart interrupted. False when there is none to open.
Result<bool> reopen_coordination(Announcements& announcements, std::string_view id);

// Gives the recipients that lack a team their bot's present one. Returns the installed teams.
Result<std::vector<InstalledTeam>> backfill_recipient_teams(Announcements& announcements, ChatStore& chat);

}  // namespace tavix::announcements
