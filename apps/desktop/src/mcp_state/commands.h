/*
 * Declares what registers the MCP and Composio commands; references need only the forward
 * declarations.
 */
#pragma once

namespace tavix {

namespace ipc {
class CommandTable;
}

class Composio;
class McpState;
class SavedMcpServers;

void add_mcp_commands(ipc::CommandTable& table, SavedMcpServers& servers, McpState& state);
void add_composio_commands(ipc::CommandTable& table, Composio& composio);

}  // namespace tavix
