/*
 * Registers a command that opens a team's folder on the desktop. It first looks the team up among
 * those installed for the current bots, because team_vault creates folders for whatever
 * well-formed id it is given.
 */
#include "second_brain/commands.h"

#include <algorithm>

#include "chat_store/teams.h"

namespace tavix {

void add_second_brain_commands(ipc::CommandTable& table, const SecondBrain& second_brain, ChatStore& chat,
                               desktop::Opener& opener) {
  table.add("open_team_brain", {"team"}, [&](const std::string& team) -> Result<> {
    std::set<std::string> bot_ids;
    const auto bots = TRY(chat.bots().list_bots());
    for (const auto& bot : bots) bot_ids.insert(bot.id);
    const auto teams = TRY(chat.teams().installed_teams(bot_ids));
    if (std::ranges::find(teams, team, &InstalledTeam::id) == teams.end()) return fail("Team unavailable");
    const auto vault = TRY(second_brain.team_vault(team));
    return opener.open_folder(vault.string());
  });
}

}  // namespace tavix
