/*
 * Checks that a lead may brief the team with this text, narrows the roster to that team, and
 * submits the brief as an announcement under the message's id.
 */
#include "announcements/agents/delegation.h"

#include <algorithm>

namespace tavix::announcements {

Result<json::Value> Delegation::delegate_to_team(const Source& source, std::string_view brief) {
  TRY(update_gate_.require_up_to_date());
  // The team works on what the user wrote, never on what the lead made of it.
  if (brief.empty() || !source.message.contains(brief)) {
    // The empty brief needs its own test because every string contains the empty one.
    return fail("Use an exact, self-contained excerpt of the current user message.");
  }

  auto roster = TRY(announcement_roster_view(chat_));
  const auto team = std::ranges::find_if(
      roster.teams, [&](const InstalledTeam& each) { return each.lead == source.bot_id; });
  if (team == roster.teams.end()) return fail("Only a configured team lead can brief their team.");
  std::erase_if(roster.agents, [&](const Recipient& agent) {
    return std::ranges::find(team->members, agent.id) == team->members.end();
  });
  // Counts only members that are also on the roster: of members a, b and c with a roster of a, b
  // and d, two remain, which is enough.
  if (roster.agents.size() < 2) return fail("No teammates are available to plan with you.");

  TRY(deliveries_.submit({std::string(source.message_id), std::string(brief), std::move(roster.agents)}));
  // The answer does not wait for the meeting, which submit() leaves to another thread.
  return json::Object{{"executionApproved", false}, {"roundtableId", source.message_id}};
}

}  // namespace tavix::announcements
