// Which bots an announcement can address, in which order and under which team. Reads chat.db only.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/json/record.h>

#include "chat_store/bots.h"
#include "chat_store/teams.h"

namespace tavix::announcements {

inline constexpr std::size_t max_participants = 16;

// The team of a bot that is in no installed team.
inline constexpr std::string_view independent_team_id = "independent";

// A bot as the window shows it.
struct Recipient {
  std::string id;
  std::string name;

  bool operator==(const Recipient&) const = default;

  static constexpr auto fields = json::fields("id", &Recipient::id, "name", &Recipient::name);
};

// A bot as a meeting asks it.
struct Participant {
  std::string id;
  std::string name;
  std::string role;
  std::optional<std::string> model;  // absent when neither the bot nor the settings name one
};

struct RecipientTeam {
  std::string id;
  std::string name;
};

struct RosterView {
  std::vector<Recipient> agents;
  std::map<std::string, std::string> roles_by_agent;
  std::vector<InstalledTeam> teams;
  std::size_t limit = max_participants;

  static constexpr auto fields = json::fields("agents", &RosterView::agents,                //
                                              "rolesByAgent", &RosterView::roles_by_agent,  //
                                              "teams", &RosterView::teams,                  //
                                              "limit", &RosterView::limit);
};

// The bot's role, or else its system prompt. A bot for which this is empty is not configured.
std::string_view role_text(const Bot& bot);
Recipient agent_ref(const Bot& bot);
std::vector<Recipient> recipients_of(std::span<const Participant> participants);
std::vector<std::string> ids_of(std::span<const Participant> participants);
Participant participant_of(ChatStore& chat, const Bot& bot);

enum class RosterScope { Configured, AllBots };

// In roster order: oldest first, then by id.
Result<std::vector<Bot>> load_roster_bots(ChatStore& chat, RosterScope scope = RosterScope::Configured);
// The configured agents among `wanted`, in roster order.
Result<std::vector<Participant>> resolve_agents(ChatStore& chat, std::span<const Recipient> wanted);
Result<RosterView> announcement_roster_view(ChatStore& chat);

void retain_listed_agents(std::vector<Bot>& bots, std::span<const Recipient> recipients);
// The same ids and names in the same order.
bool roster_matches(std::span<const Bot> bots, std::span<const Recipient> recipients);

// The installed teams as far as they consist of `bots`.
Result<std::vector<InstalledTeam>> teams_among(ChatStore& chat, std::span<const Bot> bots);
// The first of `teams` that lists the bot, or else the independent team.
RecipientTeam recipient_team(std::span<const InstalledTeam> teams, std::string_view bot_id);

// Fails with the reason when the agent's model may not be used for work that no person started.
Result<> check_scheduled_connection(ChatStore& chat, std::string_view agent_id);

}  // namespace tavix::announcements
