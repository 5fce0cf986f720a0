#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "announcements/agents/contribution.h"
#include "announcements/store/coordination.h"

namespace tavix::announcements {

// One run of a meeting, as its steps hand it on. It belongs to the thread that holds the meeting.
struct Meeting {
  Announcements& announcements;
  ChatStore& chat;
  Contributors& contributors;
  std::stop_token stop;
  std::string id;
  bool scheduled = false;

  // Present in a meeting that a team review called, which ends in a report and not in a plan.
  std::optional<ReviewSummary> review = {};
  bool is_idle_followup = false;
  std::vector<Participant> participants = {};
  // As far as they consist of participants.
  std::vector<InstalledTeam> teams = {};
  // What every agent is told: the brief, who takes part, and the notes so far.
  json::Value context = {};

  IdSet participant_ids() const;

  // Fails once the meeting is stopped, by a quit or by the removal of an agent: nothing is stored after that.
  Result<> go_on() const;
  // Shows the agent as the active one, and waits for its answer. Fails once the meeting is stopped.
  Result<ContributionOutcome> ask(Phase phase, const Participant& agent, std::string_view instructions,
                                  const json::Value& input) const;
};

// The key concepts of the named built-in skills, by name.
json::Value planning_guides(ChatStore& chat, const std::vector<std::string_view>& skills);

// How a model is told of an agent.
json::Value agent_entry(const Participant& agent);

// A file of prompts/, by its name without the ending.
std::string_view meeting_prompt(std::string_view name);

}  // namespace tavix::announcements
