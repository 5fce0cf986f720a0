#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/json/record.h>

#include "chat_store/bots.h"
#include "chat_store/chat_store.h"

namespace tavix {

struct TeamMember {
  std::string key;  // "lead" or "director" for the one who leads the team
  std::string name;
  BotSetup setup;
  std::optional<std::string> bot_id;  // of the bot that is installed in this role

  static constexpr auto fields = json::fields("key", &TeamMember::key,      //
                                              "name", &TeamMember::name,    //
                                              "setup", &TeamMember::setup,  //
                                              "botId", &TeamMember::bot_id);
};

// A department of the catalog (data/team_catalog.json).
struct TeamTemplate {
  std::string id;
  std::string name;
  std::string summary;
  std::vector<TeamMember> members;

  static constexpr auto fields = json::fields("id", &TeamTemplate::id,            //
                                              "name", &TeamTemplate::name,        //
                                              "summary", &TeamTemplate::summary,  //
                                              "members", &TeamTemplate::members);
};

struct InstalledTeam {
  std::string id;
  std::string name;
  std::vector<std::string> members;  // bot ids, in the catalog's order
  std::optional<std::string> lead;   // not part of the JSON form

  static constexpr auto fields = json::fields("id", &InstalledTeam::id,      //
                                              "name", &InstalledTeam::name,  //
                                              "members", &InstalledTeam::members);
};

class TeamStore : public StorePart {
 public:
  using StorePart::StorePart;

  Result<std::vector<TeamTemplate>> team_catalog();
  // Creates a bot for each role that has none, all or nothing.
  Result<TeamTemplate> install_team(std::string_view id);
  // Deletes the team's bots.
  Result<TeamTemplate> remove_team(std::string_view id);

  // The teams, in the catalog's order, as far as they consist of the given bots.
  Result<std::vector<InstalledTeam>> installed_teams(const std::set<std::string>& known_bot_ids);
  // The id of the bot's team, and the bot that leads it (which may be the bot itself).
  Result<std::optional<std::string>> team_of_bot(std::string_view bot_id);
  Result<std::optional<std::string>> lead_of_bot(std::string_view bot_id);
};

}  // namespace tavix
