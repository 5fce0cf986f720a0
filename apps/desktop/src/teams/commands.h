// What the window can do with the team catalog and the company's general channel.
#pragma once

#include <functional>

#include "chat_store/chat_store.h"
#include "ipc/command_table.h"

namespace tavix::chat {
class RunningThreads;
}

namespace tavix::teams {

// team_catalog, team_install, team_remove. `on_installed` runs after each installation, before the window
// is answered, so it should only start what the new bots need, such as their mailboxes. A removal first
// ends the turns of the team's bots.
void add_team_commands(ipc::CommandTable& table, ChatStore& store, chat::RunningThreads& running,
                       std::function<void()> on_installed);

// company_general_list, company_general_send
void add_company_commands(ipc::CommandTable& table, ChatStore& store);

}  // namespace tavix::teams
