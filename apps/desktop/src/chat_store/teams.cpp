/*
 * Joins the catalog of teams that ships with the program to the team_members table, which says
 * which bot fills which role. Listing and installing start from a copy of the parsed catalog and
 * fill in the bot ids from the table; installing then creates a bot and a row for each role still
 * empty. The two lookups by bot go to the table alone and don't read the catalog.
 */
#include "chat_store/teams.h"

#include <algorithm>

#include <tavix/sql/database.h>

#include "embedded/chat_store_data.h"

namespace tavix {
namespace {

constexpr std::string_view lead_key = "lead";
constexpr std::string_view director_key = "director";

// Parsed once, on first use. Callers fill bot ids into copies, so the shared catalog stays free of
// what is installed.
const std::vector<TeamTemplate>& templates() {
  static const auto teams =
      json::read<std::vector<TeamTemplate>>(chat_store_data().at("team_catalog.json")).value();
  return teams;
}

Result<TeamTemplate> find_template(std::string_view id) {
  const auto team = std::ranges::find(templates(), id, &TeamTemplate::id);
  if (team == templates().end()) return fail("Unknown team");
  return *team;
}

// A row whose role the catalog doesn't have is passed over, and a role without a row keeps an
// empty bot_id.
Result<> fill_bot_ids(sql::Executor& executor, TeamTemplate& team) {
  const auto installed = TRY(executor.query<std::pair<std::string, std::string>>(
      "SELECT role_key, bot_id FROM team_members WHERE template_id = ?", team.id));
  for (const auto& [key, bot_id] : installed) {
    const auto member = std::ranges::find(team.members, key, &TeamMember::key);
    if (member != team.members.end()) member->bot_id = bot_id;
  }
  return {};
}

}  // namespace

TeamStore ChatStore::teams() {
  return TeamStore(*this);
}

Result<std::vector<TeamTemplate>> TeamStore::team_catalog() {
  auto teams = templates();
  for (auto& team : teams) TRY(fill_bot_ids(database(), team));
  return teams;
}

Result<TeamTemplate> TeamStore::install_team(std::string_view id) {
  auto team = TRY(find_template(id));
  return database().transaction([&](sql::Transaction& transaction) -> Result<TeamTemplate> {
    // Read through the transaction, so that the roles found empty and the bots created for them
    // belong to one step; two installs at once then don't both fill a role.
    TRY(fill_bot_ids(transaction, team));
    for (auto& member : team.members) {
      // Installing again only fills gaps: with two of three roles taken, one bot is created.
      if (member.bot_id) continue;
      member.bot_id =
          TRY(store_.bots().create_bot(transaction, {.name = member.name, .setup = member.setup})).id;
      TRY(transaction.execute("INSERT INTO team_members (template_id, role_key, bot_id) VALUES (?, ?, ?)",
                              team.id, member.key, member.bot_id));
    }
    return std::move(team);
  });
}

Result<TeamTemplate> TeamStore::remove_team(std::string_view id) {
  // An unknown id fails here, before anything is deleted.
  auto team = TRY(find_template(id));
  TRY(database().execute(
      "DELETE FROM bots WHERE id IN (SELECT bot_id FROM team_members WHERE template_id = ?)", id));
  return team;
}

Result<std::vector<InstalledTeam>> TeamStore::installed_teams(const std::set<std::string>& known_bot_ids) {
  std::vector<InstalledTeam> teams;
  for (const auto& entry : TRY(team_catalog())) {
    InstalledTeam team{.id = entry.id, .name = entry.name};
    for (const auto& member : entry.members) {
      // Passes over an empty role and a bot the caller doesn't know. If that bot is the leader,
      // the team is still listed, but without a lead.
      if (!member.bot_id || !known_bot_ids.contains(*member.bot_id)) continue;
      team.members.push_back(*member.bot_id);
      if (member.key == lead_key || member.key == director_key) team.lead = member.bot_id;
    }
    if (!team.members.empty()) teams.push_back(std::move(team));
  }
  return teams;
}

Result<std::optional<std::string>> TeamStore::team_of_bot(std::string_view bot_id) {
  return database().query_optional<std::string>("SELECT template_id FROM team_members WHERE bot_id = ?",
                                                bot_id);
}

Result<std::optional<std::string>> TeamStore::lead_of_bot(std::string_view bot_id) {
  // The member row finds the bot's team, the lead row that team's leader; for the leader both are
  // the same row. A bot in no team gives an empty result, not an error.
  return database().query_optional<std::string>(
      "SELECT lead.bot_id FROM team_members AS member JOIN team_members AS lead USING (template_id) "
      "WHERE member.bot_id = ? AND lead.role_key IN (?, ?)",
      bot_id, director_key, lead_key);
}

}  // namespace tavix
