#include "teams/commands.h"

#include "chat_store/company_channels.h"
#include "chat_store/teams.h"

namespace tavix::teams {

void add_team_commands(ipc::CommandTable& table, ChatStore& store, std::function<void()> on_installed) {
  table.add("team_catalog", {}, [&store] { return store.teams().team_catalog(); });

  table.add("team_install", {"id"}, [&store, on_installed = std::move(on_installed)](const std::string& id) {
    auto team = store.teams().install_team(id);
    if (team) on_installed();
    return team;
  });

  table.add("team_remove", {"id"}, [&store](const std::string& id) { return store.teams().remove_team(id); });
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
}

}  // namespace tavix::teams
