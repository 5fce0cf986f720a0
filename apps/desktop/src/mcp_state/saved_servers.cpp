/*
 * Keeps the saved MCP servers in the chat store and brings their connections after them. A change
 * is written to the store first; then spawn_connect() prepares an attempt on the calling thread
 * and runs it on a worker. Callers drop the future it returns, or wait on it for a limited time.
 * view_of() joins the saved configuration with the live status in McpState, so a failed connect
 * reaches the window as part of a view.
 */
#include "mcp_state/saved_servers.h"

#include <tavix/base/log.h>
#include <tavix/base/text.h>
#include <tavix/mcp/config.h>
#include <tavix/mcp/secrets.h>

#include "ipc/event_bus.h"

namespace tavix {
namespace {

constexpr Log logger{"tavix_desktop::mcp"};
constexpr auto connect_patience = 3s;

// Leaves plugin_id unset, so is_provided_by_plugin() does not count an imported server as a
// plugin's.
McpServerConfig as_saved(const mcp::NamedServer& server) {
  const auto& spec = server.spec;
  return {.id = server.id,
          .command = spec.command,
          .args = spec.args,
          .env = spec.env,
          .url = spec.url,
          .headers = spec.headers,
          .env_uses = server.env_uses};
}

// The view shows why a server is not connected; the log keeps it for after.
Result<> logged(const std::string& id, Result<> connected) {
  if (!connected) logger.warn("MCP server {} is not connected: {}", id, connected.error().message());
  return connected;
}

}  // namespace

SavedMcpServers::SavedMcpServers(ChatStore& store, McpState& state, ipc::EventBus& events, Workers& workers)
    : store_(store), state_(state), events_(events), workers_(workers) {}

Result<std::vector<McpServerView>> SavedMcpServers::list() {
  std::vector<McpServerView> views;
  for (const auto& server : TRY(store_.mcp_servers().list_mcp_servers())) views.push_back(view_of(server));
  return views;
}

Result<std::vector<McpServerView>> SavedMcpServers::import_json(std::string_view pasted) {
  std::vector<McpServerView> views;
  // Entries are handled one at a time. If the second of three belongs to a plugin, the import
  // fails there, with the first already saved and its connect started.
  for (const auto& parsed : TRY(mcp::parse_mcp_servers_json(pasted))) {
    // Must come before the upsert, which would replace the plugin's entry of the same id.
    if (TRY(is_provided_by_plugin(parsed.id)))
      return fail("server {} is provided by an installed plugin", parsed.id);
    const auto server = as_saved(parsed);
    TRY(store_.mcp_servers().upsert_mcp_server(server));
    views.push_back(view_of(server));
    spawn_connect(server, ConnectMode::Explicit, Afterwards::Announce);
  }
  return views;
}

Result<McpServerView> SavedMcpServers::add(McpServerConfig server) {
  // Trims in place before the checks, so an id of blanks counts as empty. Arguments, environment
  // and headers stay as typed.
  for (auto* typed : {&server.id, &server.command, &server.url}) *typed = std::string(text::trim(*typed));
  if (server.id.empty() || server.id.contains('/') || server.id.contains('\\'))
    return fail("server id must be a simple name");
  if (!server.url.empty() && !mcp::has_web_scheme(server.url)) return fail("server URL must be http(s)");
  // Either one is enough. With both present the server is accepted, and view_of() then calls its
  // transport "http".
  if (server.url.empty() && server.command.empty()) return fail("server command or URL is required");
  if (TRY(is_provided_by_plugin(server.id))) return fail("this server is provided by an installed plugin");
  return save_and_connect(server, connect_patience);
}

Result<McpServerView> SavedMcpServers::save_and_connect(const McpServerConfig& server, Duration patience) {
  TRY(store_.mcp_servers().upsert_mcp_server(server));
  // The future comes from a packaged_task, not from std::async, so dropping it after the wait does
  // not block until the connect ends.
  spawn_connect(server, ConnectMode::Explicit, Afterwards::StaySilent).wait_for(patience);
  return view_of(server);
}

Result<McpServerView> SavedMcpServers::reconnect(const std::string& id) {
  const auto server = TRY(find(id));
  if (!server) return fail("mcp server not found: {}", id);
  spawn_connect(*server, ConnectMode::Explicit, Afterwards::Announce).wait_for(connect_patience);
  return view_of(*server);
}

Result<bool> SavedMcpServers::remove(const std::string& id) {
  // Also refuses attempts that were prepared earlier, so a connect still queued on a worker cannot
  // bring the server back. The connection is gone even if the delete then fails.
  state_.disconnect(id);
  return store_.mcp_servers().delete_mcp_server(id);
}

void SavedMcpServers::reconnect_all() {
  const auto servers = store_.mcp_servers().list_mcp_servers();
  if (!servers) return logger.warn("could not read the saved MCP servers: {}", servers.error().message());
  // Lazy, so a server that the user has disconnected stays that way.
  for (const auto& server : *servers) spawn_connect(server, ConnectMode::Lazy, Afterwards::Announce);
}

Result<> SavedMcpServers::connect_on_demand(const std::string& id, const std::stop_token& abandon) {
  if (state_.is_connected(id)) return {};
  const auto server = TRY(find(id));
  // Runs on the caller's thread, unlike the other connects here, which is what lets `abandon` end
  // it.
  return server ? logged(id, state_.connect(*server, ConnectMode::Lazy, abandon)) : Result<>();
}

void SavedMcpServers::announce(const std::string& id, bool connected) {
  events_.emit(mcp_event, McpStatus{id, connected});
}

// An id that is not saved gives nullopt, while a store that cannot be read gives an error.
Result<std::optional<McpServerConfig>> SavedMcpServers::find(std::string_view id) {
  for (auto& server : TRY(store_.mcp_servers().list_mcp_servers())) {
    if (server.id == id) return std::move(server);
  }
  return std::nullopt;
}

Result<bool> SavedMcpServers::is_provided_by_plugin(std::string_view id) {
  const auto server = TRY(find(id));
  return server && server->plugin_id;
}

std::future<void> SavedMcpServers::spawn_connect(const McpServerConfig& server, ConnectMode mode,
                                                 Afterwards afterwards) {
  // prepare_connect() runs here, in the capture, and not on the worker: a disconnect that comes
  // between the two then wins. The id is copied because the task can outlive `server`.
  std::packaged_task<void()> task(
      [this, id = server.id, afterwards, connect = state_.prepare_connect(server, mode)] {
        // logged() has written the failure, and the announcement below tells the window.
        logged(id, connect()).ignore();
        // Asks for the state instead of using the result, since a failed attempt can leave an
        // earlier connection alive.
        if (afterwards == Afterwards::Announce) announce(id, state_.is_connected(id));
      });
  // Has to be taken before the move, which leaves `task` without its shared state.
  auto ended = task.get_future();
  workers_.post(std::move(task));
  return ended;
}

McpServerView SavedMcpServers::view_of(const McpServerConfig& server) const {
  auto status = state_.status(server.id);
  McpServerView view{.id = server.id,
                     .command = server.command,
                     .connected = status.connected,
                     .tools = std::move(status.tool_names),
                     .plugin_id = server.plugin_id,
                     .last_error = std::move(status.last_error),
                     .transport = server.url.empty() ? "stdio" : "http",
                     .env_uses = server.env_uses};
  const mcp::SecretFilter secrets(connect_spec(server));
  for (const auto& argument : server.args) view.args.push_back(secrets.conceal(argument));
  for (const auto& [name, value] : server.env) view.env_keys.push_back(name);
  return view;
}

}  // namespace tavix
