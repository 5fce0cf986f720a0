/*
 * Gives the steps of a meeting their shared tools: the question put to one agent, and the pieces
 * of JSON and prompt text that it is built from. A question first checks for a stop, then marks
 * the phase and the active agent, and only then waits for the contributor.
 */
#include "announcements/coordination/meeting.h"

#include <tavix/base/text.h>

#include "chat_store/skills.h"
#include "embedded/meeting_prompts.h"

namespace tavix::announcements {

IdSet Meeting::participant_ids() const {
  IdSet ids;
  for (const auto& agent : participants) ids.insert(agent.id);
  return ids;
}

Result<> Meeting::go_on() const {
  if (stop.stop_requested()) return fail("The meeting was stopped.");
  return {};
}

Result<ContributionOutcome> Meeting::ask(Phase phase, const Participant& agent, std::string_view instructions,
                                         const json::Value& input) const {
  TRY(go_on());
  TRY(set_coordination_phase(announcements, id, phase, agent.id));
  auto outcome = contributors.request_contribution(agent, {instructions, input.dump(), scheduled}, stop);
  // No outcome means a stop during the wait, so it gets the same error as a stop found by go_on()
  // beforehand.
  if (!outcome) return fail("The meeting was stopped.");
  return std::move(*outcome);
}

json::Value planning_guides(ChatStore& chat, const std::vector<std::string_view>& skills) {
  const auto concepts = chat.skills().key_concepts(skills);
  return json::Object(concepts.begin(), concepts.end());
}

json::Value agent_entry(const Participant& agent) {
  return json::Object{{"id", agent.id}, {"name", agent.name}};
}

std::string_view meeting_prompt(std::string_view name) {
  return text::trim_end(meeting_prompts().at(fmt::format("{}.txt", name)));
}

}  // namespace tavix::announcements
