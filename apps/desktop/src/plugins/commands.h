// A plugin is a local folder that brings skills and MCP servers under one id.
#pragma once

namespace tavix {

namespace ipc {
class CommandTable;
}

class ChatStore;
class McpState;
class SkillState;

void add_plugin_commands(ipc::CommandTable& table, ChatStore& store, McpState& mcp, SkillState& skills);

}  // namespace tavix
