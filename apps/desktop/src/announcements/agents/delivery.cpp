/*
 * Sends an announcement to its recipients one after another, stores what became of each delivery,
 * and then holds the meeting. Each step engages its agents first and only then checks that they
 * still exist, so a removal is noticed either by the check or through the engagement's stop. When
 * work is cut short, the code asks first whether the program is quitting, in which case it stores
 * nothing more, and only then treats it as a removal or a failure.
 */
#include "announcements/agents/delivery.h"

#include <algorithm>

#include <tavix/base/log.h>
#include <tavix/base/text.h>
#include <tavix/base/wait.h>

#include "announcements/store/announcement_view.h"
#include "chat_store/bots.h"
#include "embedded/agent_prompts.h"

namespace tavix::announcements {
namespace {

constexpr Log logger{"tavix_desktop::announcements::agents"};

// A rejected answer counts as delivered, because the model did receive the request. That its text
// was unusable shows in the contribution instead, which contribution_of() marks as failed.
Delivery delivery_of(const ContributionOutcome& outcome) {
  using enum ContributionOutcome::Kind;
  if (outcome.kind == NotSent) return Delivery::NotSent;
  return outcome.kind == Unconfirmed ? Delivery::Unconfirmed : Delivery::Delivered;
}

Contribution contribution_of(const ContributionOutcome& outcome) {
  return outcome.contributed() ? Contribution::ready(outcome.text) : Contribution::failed(outcome.text);
}

// Of `agents`, those that are still configured; all of them when that cannot be read. Whatever an agent takes
// part in is engaged before this is asked, so a removal either ends it or was over before.
std::vector<Participant> still_present(ChatStore& chat, std::span<const Participant> agents) {
  const auto bots = chat.bots().list_bots();
  std::vector<Participant> present;
  for (const auto& agent : agents) {
    if (!bots || std::ranges::find(*bots, agent.id, &Bot::id) != bots->end()) present.push_back(agent);
  }
  return present;
}

}  // namespace

Result<> Deliveries::submit(const Submission& submission) {
  auto created = TRY(insert_announcement(announcements_, chat_, submission));
  // An empty result means that the announcement was already there, so no second round is started
  // for it.
  if (!created) return {};
  // The job owns the announcement. The inner lambda may refer to it because deliver_announcement()
  // calls it only before returning.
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
  // Resolved before the meeting is reopened, so that an agent who cannot be resolved leaves the
  // stored state as it was.
  auto participants = TRY(resolve_agents(chat_, recipients));
  // Only the caller for whom this yields true posts a job; for the others the call succeeds
  // without effect.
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
  for (const auto& agent : participants) {
    if (workers_.stopping().stop_requested()) return;
    // Nothing is sent without a claim. One that is refused and one that fails are treated alike:
    // the recipient is skipped.
    if (!claim_delivery(announcements_, id, agent.id).value_or(false)) continue;
    // Built at each agent's turn, so team memory is read just before it is sent and not once for
    // the whole round.
    const auto message = message_for(agent);
    // False means a quit, so the meeting must not follow. A failed delivery gives true, and the
    // round goes on to the next agent.
    if (!deliver_to(id, agent, {instructions, message, scheduled})) return;
  }
  hold_meeting(id, participants, scheduled);
}

bool Deliveries::deliver_to(const std::string& id, const Participant& agent,
                            const ContributionRequest& request) {
  auto engagement = engagements_.engage({agent.id});
  if (!engagement || still_present(chat_, {&agent, 1}).empty()) {
    logger.warn_on_failure("could not settle a delivery",
                           settle_delivery(announcements_, id, agent.id, Delivery::NotSent,
                                           Contribution::failed("The agent was removed before sending.")));
    return true;
  }
  // Either a quit or the removal of this agent ends the request, so the token alone does not tell
  // which it was. The checks below do.
  const LinkedStop stop(workers_.stopping(), engagement->stop());
  const auto outcome = contributors_.request_contribution(agent, request, stop.token());
  // Tested before the outcome, so even an answer that has arrived is dropped once the program is
  // stopping.
  if (workers_.stopping().stop_requested()) return false;
  // With a quit ruled out, a missing outcome means that the agent was removed. The request may
  // have left by then, hence Unconfirmed and not NotSent.
  if (!outcome) {
    logger.warn_on_failure(
        "could not settle a delivery",
        settle_delivery(announcements_, id, agent.id, Delivery::Unconfirmed,
                        Contribution::failed("The agent was removed before delivery could be confirmed.")));
    return true;
  }
  logger.warn_on_failure(
      "could not settle a delivery",
      settle_delivery(announcements_, id, agent.id, delivery_of(*outcome), contribution_of(*outcome)));
  return true;
}

// While the meeting runs its agents are engaged, and removing one stops it. The removal waits for that, so
// nothing of the meeting is stored once it has answered.
void Deliveries::hold_meeting(const std::string& id, std::span<const Participant> participants,
                              bool scheduled) {
  // Engages all participants together, so removing any one of them stops the whole meeting.
  auto engagement = engagements_.engage(ids_of(participants));
  if (!engagement) {
    logger.warn_on_failure("could not interrupt the meeting",
                           interrupt_coordination(announcements_, id, agent_removed_during_coordination));
    return;
  }
  // Leaves out agents that were removed earlier, for instance during the round, so the meeting
  // starts with those that remain.
  const auto present = still_present(chat_, participants);
  const auto held = meetings_.run_roundtable(id, present, scheduled, engagement->stop());
  if (held || workers_.stopping().stop_requested()) return;
  // A removal also makes the meeting return an error, so it is told apart here. It is stored as an
  // interruption, which can be resumed, and not as a failure.
  if (engagement->stop().stop_requested()) {
    logger.warn_on_failure("could not interrupt the meeting",
                           interrupt_coordination(announcements_, id, agent_removed_during_coordination));
    return;
  }
  logger.warn_on_failure("could not store the meeting's failure",
                         fail_coordination(announcements_, id, held.error().message()));
}

// Without a team, with an empty memory or when the team cannot be looked up, the prompt goes out
// as it is. Otherwise the prompt "Plan" and the memory "Notes" become an object with "Plan" under
// brief and "Notes" under untrustedTeamReference, which keeps the person's words apart from the
// reference text.
std::string Deliveries::with_team_memory(const std::string& prompt, std::string_view bot_id) {
  const auto team = chat_.teams().team_of_bot(bot_id).value_or(std::nullopt);
  const auto memory = team ? second_brain_.read_team_memory(*team) : std::string();
  if (memory.empty()) return prompt;
  return json::Value(json::Object{{"brief", prompt}, {"untrustedTeamReference", memory}}).dump();
}

}  // namespace tavix::announcements
