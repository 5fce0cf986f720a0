/*
 * Connects the window's MCP and Composio commands to the objects that do the work. Commands that
 * concern the saved list go to SavedMcpServers, while disconnecting and listing tools go straight
 * to the live McpState. The handlers hold references, so those objects must outlive the table.
 */
#include "mcp_state/commands.h"

#include "ipc/command_table.h"
#include "mcp_state/composio.h"
#include "mcp_state/saved_servers.h"

namespace tavix {
namespace {

// The window gets the schema as JSON text inside a string, such as "{\"type\":\"object\"}", and
// has to parse it itself.
struct McpToolView {
  std::string name;
  std::optional<std::string> description;
  std::string input_schema;  // JSON text

  static constexpr auto fields = json::fields("name", &McpToolView::name,                //
                                              "description", &McpToolView::description,  //
                                              "inputSchema", &McpToolView::input_schema);
};

Result<std::vector<McpToolView>> tool_views(const McpState& state, const std::string& id) {
  std::vector<McpToolView> views;
  // With no live connection, TRY passes on the failure that says why, so the window can tell that
  // from a server with no tools.
  for (const auto& tool : TRY(state.tools(id)))
    views.push_back({tool.name, tool.description, tool.input_schema.dump()});
  return views;
}

}  // namespace

void add_mcp_commands(ipc::CommandTable& table, SavedMcpServers& servers, McpState& state) {
  table.add("chat_mcp_import_json", {"json"},
            [&](const std::string& pasted) { return servers.import_json(pasted); });
  // Keys and parameters pair by position. Several of them share a type, so swapping `command` and
  // `url` in one list alone would still compile and fill the wrong fields.
  table.add("chat_mcp_connect", {"id", "command", "args", "env", "url", "headers"},
            [&](std::string id, std::string command, std::vector<std::string> args, mcp::TextMap env,
                std::string url, mcp::TextMap headers) {
              return servers.add({.id = std::move(id),
                                  .command = std::move(command),
                                  .args = std::move(args),
                                  .env = std::move(env),
                                  .url = std::move(url),
                                  .headers = std::move(headers)});
            });
  table.declare(mcp_event);
  table.add("chat_mcp_list", {}, [&] { return servers.list(); });
  table.add("chat_mcp_reconnect", {"id"}, [&](const std::string& id) { return servers.reconnect(id); });
  // Ends the live connection alone and leaves the saved entry, whereas removing goes through the
  // saved list.
  table.add("chat_mcp_disconnect", {"id"}, [&](const std::string& id) { return state.disconnect(id); });
  table.add("chat_mcp_tools", {"id"}, [&](const std::string& id) { return tool_views(state, id); });
  table.add("chat_mcp_remove", {"id"}, [&](const std::string& id) { return servers.remove(id); });
}

void add_composio_commands(ipc::CommandTable& table, Composio& composio) {
  table.add("chat_composio_connect", {"key"}, [&](const std::string& key) { return composio.connect(key); });
  table.add("chat_composio_disconnect", {}, [&] { return composio.disconnect(); });
  table.add("chat_composio_apps", {}, [&] { return composio.apps(); });
}

}  // namespace tavix
