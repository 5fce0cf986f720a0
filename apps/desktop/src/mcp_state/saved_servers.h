#pragma once

#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/workers.h>

#include "chat_store/mcp_servers.h"
#include "ipc/event.h"
#include "mcp_state/mcp_state.h"

namespace tavix {

namespace ipc {
class EventBus;
}

// A server connected or went away.
struct McpStatus {
  std::string server_id;
  bool connected = false;

  static constexpr auto fields = json::fields("serverId", &McpStatus::server_id,  //
                                              "connected", &McpStatus::connected);
};
inline const ipc::Event<McpStatus> mcp_event{"chat://mcp"};

// What the window sees of a server: never its address, its headers, the values of its environment or a
// secret among its arguments.
struct McpServerView {
  std::string id;
  std::string command;
  std::vector<std::string> args;
  std::vector<std::string> env_keys;
  bool connected = false;
  std::vector<std::string> tools;
  std::optional<std::string> plugin_id;
  std::optional<std::string> last_error;
  std::string transport;  // "http" or "stdio"
  // What the server receives from the program's own environment, by name and place; never a value.
  std::vector<mcp::EnvUse> env_uses;

  static constexpr auto fields = json::fields("id", &McpServerView::id,                 //
                                              "command", &McpServerView::command,       //
                                              "args", &McpServerView::args,             //
                                              "envKeys", &McpServerView::env_keys,      //
                                              "connected", &McpServerView::connected,   //
                                              "tools", &McpServerView::tools,           //
                                              "pluginId", &McpServerView::plugin_id,    //
                                              "lastError", &McpServerView::last_error,  //
                                              "transport", &McpServerView::transport,   //
                                              "envUses", &McpServerView::env_uses);
};

// Keeps the saved MCP servers and their connections in step: saving comes first, and connecting follows on
// a worker. A connect that fails is no failure here; it shows as the view's last error. Safe on any thread.
class SavedMcpServers {
 public:
  SavedMcpServers(ChatStore& store, McpState& state, ipc::EventBus& events, Workers& workers);

  Result<std::vector<McpServerView>> list();
  // Waits for none of the connects, and announces each.
  Result<std::vector<McpServerView>> import_json(std::string_view pasted);
  // Adds or replaces a server as the user typed it, and waits briefly for its connect.
  Result<McpServerView> add(McpServerConfig server);
  // Checks nothing. A connect that takes longer than `patience` goes on behind the answer.
  Result<McpServerView> save_and_connect(const McpServerConfig& server, Duration patience);
  Result<McpServerView> reconnect(const std::string& id);
  // False when it was not saved.
  Result<bool> remove(const std::string& id);

  // For start-up: connects them side by side, and announces each.
  void reconnect_all();
  // Blocks until `abandon`. Does nothing for a server that is connected or is not saved.
  Result<> connect_on_demand(const std::string& id, const std::stop_token& abandon = {});

  // Sends "chat://mcp".
  void announce(const std::string& id, bool connected);

 private:
  enum class Afterwards { Announce, StaySilent };

  Result<std::optional<McpServerConfig>> find(std::string_view id);
  Result<bool> is_provided_by_plugin(std::string_view id);
  std::future<void> spawn_connect(const McpServerConfig& server, ConnectMode mode, Afterwards afterwards);
  McpServerView view_of(const McpServerConfig& server) const;

  ChatStore& store_;
  McpState& state_;
  ipc::EventBus& events_;
  Workers& workers_;
};

}  // namespace tavix
