/*
 * Turns the chat store's bots into the ordered roster that announcements address.
 * load_roster_bots() sets the filter and the order, and the other functions narrow its result,
 * compare it with a reviewed list or convert it to Recipient and Participant. Because that order
 * is fixed, roster_matches() can compare position by position.
 */
#include "announcements/store/roster.h"

#include <algorithm>
#include <set>
#include <tuple>

#include <tavix/base/text.h>

#include "announcements/store/storage_error.h"
#include "chat_store/providers.h"

namespace tavix::announcements {

// A role of nothing but whitespace counts as empty and falls back to the prompt. The result is a
// view, so the bot must outlive it.
std::string_view role_text(const Bot& bot) {
  const auto role = text::trim(bot.setup.role);
  return role.empty() ? text::trim(bot.system_prompt) : role;
}

Recipient agent_ref(const Bot& bot) {
  return {bot.id, bot.name};
}

std::vector<Recipient> recipients_of(std::span<const Participant> participants) {
  std::vector<Recipient> recipients;
  for (const auto& agent : participants) recipients.push_back({agent.id, agent.name});
  return recipients;
}

std::vector<std::string> ids_of(std::span<const Participant> participants) {
  std::vector<std::string> ids;
  for (const auto& participant : participants) ids.push_back(participant.id);
  return ids;
}

// A failed model lookup does not fail the call; ok() turns it into an absent model.
Participant participant_of(ChatStore& chat, const Bot& bot) {
  return {bot.id, bot.name, std::string(role_text(bot)), chat.bots().model_for_bot(bot).ok()};
}

Result<std::vector<Bot>> load_roster_bots(ChatStore& chat, RosterScope scope) {
  auto bots = TRY(chat.bots().list_bots());
  if (scope == RosterScope::Configured) {
    std::erase_if(bots, [](const Bot& bot) { return role_text(bot).empty(); });
  }
  // The id breaks ties between bots created at the same time, which keeps the order the same from
  // one load to the next.
  std::ranges::sort(bots, {}, [](const Bot& bot) { return std::tie(bot.created_at, bot.id); });
  return bots;
}

// Wanted agents that are gone or no longer configured are dropped without an error, so the result
// may be shorter than the request, or empty. Names come from the stored bots, not from the
// request.
Result<std::vector<Participant>> resolve_agents(ChatStore& chat, std::span<const Recipient> wanted) {
  auto bots = TRY(load_roster_bots(chat));
  retain_listed_agents(bots, wanted);
  std::vector<Participant> participants;
  for (const auto& bot : bots) participants.push_back(participant_of(chat, bot));
  return participants;
}

Result<RosterView> announcement_roster_view(ChatStore& chat) {
  constexpr std::size_t max_role_characters = 500;
  const auto bots = TRY(load_roster_bots(chat));
  RosterView view;
  for (const auto& bot : bots) {
    view.agents.push_back(agent_ref(bot));
    view.roles_by_agent.emplace(bot.id, text::first_characters(bot.setup.role, max_role_characters));
  }
  view.teams = TRY(stored(teams_among(chat, bots)));
  return view;
}

// Compares ids only and keeps the order of bots, so a renamed bot stays in the list.
void retain_listed_agents(std::vector<Bot>& bots, std::span<const Recipient> recipients) {
  std::erase_if(bots, [&](const Bot& bot) {
    return std::ranges::find(recipients, bot.id, &Recipient::id) == recipients.end();
  });
}

// Bots A, B do not match recipients B, A, nor A alone, nor A with a changed name.
bool roster_matches(std::span<const Bot> bots, std::span<const Recipient> recipients) {
  return std::ranges::equal(bots, recipients, {}, agent_ref);
}

Result<std::vector<InstalledTeam>> teams_among(ChatStore& chat, std::span<const Bot> bots) {
  std::set<std::string> ids;
  for (const auto& bot : bots) ids.insert(bot.id);
  return chat.teams().installed_teams(ids);
}

RecipientTeam recipient_team(std::span<const InstalledTeam> teams, std::string_view bot_id) {
  for (const auto& team : teams) {
    if (std::ranges::find(team.members, bot_id) != team.members.end()) return {team.id, team.name};
  }
  return {std::string(independent_team_id), "Independent"};
}

// Each lookup can fail with its own reason, which passes through unchanged; the resolved
// connection itself is discarded.
Result<> check_scheduled_connection(ChatStore& chat, std::string_view agent_id) {
  const auto bot = TRY(chat.bots().get_bot(agent_id));
  const auto model = TRY(chat.bots().model_for_bot(bot));
  TRY(chat.providers().resolve_model_connection(model, /*scheduled=*/true));
  return {};
}

}  // namespace tavix::announcements
