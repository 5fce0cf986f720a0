#include "announcements/agents/delivery.h"

#include <tavix/base/text.h>

#include "announcements/store/announcement_view.h"
#include "embedded/agent_prompts.h"

namespace tavix::announcements {
namespace {

Delivery delivery_of(const ContributionOutcome& outcome) {
  using enum ContributionOutcome::Kind;
  if (outcome.kind == NotSent) return Delivery::NotSent;
  return outcome.kind == Unconfirmed ? Delivery::Unconfirmed : Delivery::Delivered;
}

Contribution contribution_of(const ContributionOutcome& outcome) {
  return outcome.contributed() ? Contribution::ready(outcome.text) : Contribution::failed(outcome.text);
}

}  // namespace

Result<> Deliveries::submit(const Submission& submission) {
  auto created = TRY(insert_announcement(announcements_, chat_, submission));
  if (!created) return {};
  workers_.post([this, announcement = std::move(*created)] {
    deliver_announcement(
        announcement.id, announcement.participants, /*scheduled=*/false,
        [&](const Participant& agent) { return with_team_memory(announcement.prompt, agent.id); });
  });
  return {};
}

Result<> Deliveries::coordinate_announcement(std::string_view id) {
  const auto announcement = TRY(load_announcement(announcements_, id));
  std::vector<Recipient> recipients;
  for (const auto& view : announcement.recipients) recipients.push_back(view.recipient);
  auto participants = TRY(resolve_agents(chat_, recipients));
  if (TRY(reopen_coordination(announcements_, announcement.id))) {
    workers_.post([this, id = announcement.id, participants = std::move(participants)] {
      hold_meeting(id, participants, /*scheduled=*/false);
    });
  }
  return {};
}

void Deliveries::deliver_scheduled(const std::string& id, std::span<const Participant> participants,
                                   std::string_view brief) {
  deliver_announcement(id, participants, /*scheduled=*/true,
                       [&](const Participant&) { return std::string(brief); });
}

// Failures of the database are logged where they occur, and the round goes on without that recipient.
void Deliveries::deliver_announcement(const std::string& id, std::span<const Participant> participants,
                                      bool scheduled, MessageFor message_for) {
  const auto instructions = text::trim_end(agent_prompts().at("discovery_round.txt"));
  const auto stop = workers_.stopping();
  for (const auto& agent : participants) {
    if (stop.stop_requested()) return;
    if (!claim_delivery(announcements_, id, agent.id).value_or(false)) continue;
    const auto message = message_for(agent);
    const auto outcome = contributors_.request_contribution(agent, {instructions, message, scheduled}, stop);
    if (!outcome) return;
    settle_delivery(announcements_, id, agent.id, delivery_of(*outcome), contribution_of(*outcome)).ignore();
  }
  hold_meeting(id, participants, scheduled);
}

void Deliveries::hold_meeting(const std::string& id, std::span<const Participant> participants,
                              bool scheduled) {
  const auto held = meetings_.run_roundtable(id, participants, scheduled);
  if (held || workers_.stopping().stop_requested()) return;
  fail_coordination(announcements_, id, held.error().message()).ignore();
}

std::string Deliveries::with_team_memory(const std::string& prompt, std::string_view bot_id) {
  const auto team = chat_.teams().team_of_bot(bot_id).value_or(std::nullopt);
  const auto memory = team ? second_brain_.read_team_memory(*team) : std::string();
  if (memory.empty()) return prompt;
  return json::Value(json::Object{{"brief", prompt}, {"untrustedTeamReference", memory}}).dump();
}

}  // namespace tavix::announcements
