/*
 * Registers the skill commands in a table; store, state and client must outlive those commands.
 */
#pragma once

namespace tavix {

namespace ipc {
class CommandTable;
}
namespace net {
class HttpClient;
}

class ChatStore;
class SkillState;

void add_skill_commands(ipc::CommandTable& table, ChatStore& store, SkillState& state,
                        const net::HttpClient& http);

}  // namespace tavix
