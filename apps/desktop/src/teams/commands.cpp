/*
 * Connects window commands to the team and company parts of the chat store. Most handlers pass
 * their arguments on and return the store's result. Installing also notifies the caller's
 * callback, and removing has to stop the running turns of the team's bots around the store's own
 * removal. The handlers hold references to the store and the running threads, which must outlive
 * the table.
 */
#include "teams/commands.h"

#include "chat/running_threads.h"
#include "chat_store/company_channels.h"
#include "chat_store/teams.h"

namespace tavix::teams {
namespace {

// How long a removal waits for the members' turns to end once they are cancelled.
constexpr auto turns_end_limit = 5s;

}  // namespace

void add_team_commands(ipc::CommandTable& table, ChatStore& store, chat::RunningThreads& running,
                       std::function<void()> on_installed) {
  table.add("team_catalog", {}, [&store] { return store.teams().team_catalog(); });

  table.add("team_install", {"id"}, [&store, on_installed = std::move(on_installed)](const std::string& id) {
    auto team = store.teams().install_team(id);
    // Runs only after a successful installation; a failure goes back to the window without it.
    if (team) on_installed();
    return team;
  });

  // The members' turns end before the members go.
  table.add("team_remove", {"id"}, [&store, &running](const std::string& id) -> Result<TeamTemplate> {
    // An id that is not in the catalog leaves this list empty, and remove_team still decides the
    // answer. Members without a bot id are skipped, having no bot whose turns could be ended.
    std::vector<std::string> members;
    for (const auto& team : TRY(store.teams().team_catalog())) {
      if (team.id != id) continue;
      for (const auto& member : team.members) {
        if (member.bot_id) members.push_back(*member.bot_id);
      }
    }
    auto departure = running.depart(std::move(members), turns_end_limit);
    // On failure TRY returns here, so `departure` is destroyed without removed() having been
    // called. That call is made only once the store has really dropped the team.
    auto removed = TRY(store.teams().remove_team(id));
    departure.removed();
    return removed;
  });
}

void add_company_commands(ipc::CommandTable& table, ChatStore& store) {
  table.add("company_general_list", {}, [&store] {
    return store.company().list_company_messages(std::nullopt, {.channel = std::string(general_channel)});
  });

  table.add("company_general_send", {"requestId", "body"},
            [&store](std::string request_id, std::string body) {
              const CompanyChannelSend send{.channel = std::string(general_channel),
                                            .request_id = std::move(request_id),
                                            .body = std::move(body)};
              return store.company().send_company_message(std::nullopt, send);
            });
  table.answer_as_stored({"company_general_list"});
}

}  // namespace tavix::teams
