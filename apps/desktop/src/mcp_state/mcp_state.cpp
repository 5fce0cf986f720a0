#include "mcp_state/mcp_state.h"

#include <algorithm>
#include <utility>

#include <tavix/base/wait.h>

#include "chat_store/mcp_servers.h"

namespace tavix {
namespace {

mcp::McpServerSpec connect_spec(const McpServerConfig& server) {
  return {.command = server.command,
          .args = server.args,
          .url = server.url,
          .env = server.env,
          .headers = server.headers};
}

std::unexpected<Error> fail_disconnected(std::string_view id) {
  return fail("MCP server disconnected in Integrations: {}", id);
}

}  // namespace

struct McpState::Connection {
  Connection(mcp::McpClient opened, std::vector<mcp::McpTool> listed, bool is_stdio)
      : tools(std::move(listed)), stdio(is_stdio), client(std::move(opened)) {}

  bool offers_read_only(std::string_view name) const {
    return std::ranges::any_of(tools,
                               [&](const auto& tool) { return tool.name == name && tool.is_read_only(); });
  }

  const std::vector<mcp::McpTool> tools;
  const bool stdio;
  std::mutex client_turn;
  mcp::McpClient client;
};

McpState::McpState(const net::HttpClient& http, std::stop_token quitting)
    : http_(http), quitting_(std::move(quitting)) {}

Result<> McpState::connect(const McpServerConfig& server, ConnectMode mode) {
  return prepare_connect(server, mode)();
}

McpState::PendingConnect McpState::prepare_connect(const McpServerConfig& server, ConnectMode mode) {
  const std::scoped_lock lock(mutex_);
  auto& slot = slots_[server.id];
  return [this, &slot, server, mode, cancel = slot.connects.get_token()] {
    return run_connect(slot, server, mode, cancel);
  };
}

Result<> McpState::run_connect(Slot& slot, const McpServerConfig& server, ConnectMode mode,
                               const std::stop_token& cancel) {
  const LinkedStop stop(cancel, quitting_);
  const std::scoped_lock turn(slot.connect_turn);
  {
    const std::scoped_lock lock(mutex_);
    const bool lazy = mode == ConnectMode::Lazy;
    if (stop.token().stop_requested() || (lazy && slot.disconnected)) return fail_disconnected(server.id);
    if (lazy && slot.connection) return {};
    slot.disconnected = false;
  }

  // Outlives the lock below, and then holds whichever connection is not wanted.
  auto opened = open_connection(server, stop.token());
  const std::scoped_lock lock(mutex_);
  if (stop.token().stop_requested()) return fail_disconnected(server.id);
  if (!opened) {
    slot.last_error = opened.error().message();
    return fail(opened.error());
  }
  slot.connection.swap(*opened);
  slot.last_error.reset();
  return {};
}

Result<std::shared_ptr<McpState::Connection>> McpState::open_connection(const McpServerConfig& server,
                                                                        const std::stop_token& stop) const {
  if (server.unreadable) return fail(*server.unreadable);
  const auto spec = connect_spec(server);
  auto client = TRY(mcp::McpClient::open(spec, http_));
  TRY(client.initialize(stop));
  auto tools = TRY(client.list_tools(stop));
  return std::make_shared<Connection>(std::move(client), std::move(tools), spec.is_stdio());
}

bool McpState::disconnect(const std::string& id) {
  std::shared_ptr<Connection> taken;
  const std::scoped_lock lock(mutex_);
  auto& slot = slots_[id];
  slot.disconnected = true;
  slot.last_error.reset();
  std::exchange(slot.connects, std::stop_source()).request_stop();
  taken.swap(slot.connection);
  return taken != nullptr;
}

void McpState::disconnect_all() {
  for (const auto& id : connected_servers()) disconnect(id);
}

Result<std::shared_ptr<McpState::Connection>> McpState::find_connection(const std::string& id) const {
  const std::scoped_lock lock(mutex_);
  if (const auto found = slots_.find(id); found != slots_.end()) {
    const auto& slot = found->second;
    if (slot.connection) return slot.connection;
    if (slot.disconnected) return fail_disconnected(id);
    if (slot.last_error) return fail("MCP server {}: {}", id, *slot.last_error);
  }
  return fail("MCP server not connected: {}", id);
}

bool McpState::is_connected(const std::string& id) const {
  return find_connection(id).has_value();
}

McpState::Status McpState::status(const std::string& id) const {
  const std::scoped_lock lock(mutex_);
  const auto found = slots_.find(id);
  if (found == slots_.end()) return {};
  const auto& slot = found->second;
  if (!slot.connection) return {.last_error = slot.last_error};

  Status status{.connected = true};
  for (const auto& tool : slot.connection->tools) status.tool_names.push_back(tool.name);
  return status;
}

std::vector<std::string> McpState::connected_servers() const {
  const std::scoped_lock lock(mutex_);
  std::vector<std::string> ids;
  for (const auto& [id, slot] : slots_) {
    if (slot.connection) ids.push_back(id);
  }
  return ids;
}

Result<std::vector<mcp::McpTool>> McpState::tools(const std::string& id) const {
  const auto connection = TRY(find_connection(id));
  return connection->tools;
}

Result<json::Value> McpState::call_tool(const std::string& id, std::string_view tool, json::Value arguments,
                                        ToolAccess access) {
  const auto connection = TRY(find_connection(id));
  if (access == ToolAccess::ReadOnly && !connection->offers_read_only(tool))
    return fail("A read-only source is required.");

  std::unique_lock turn(connection->client_turn);
  auto result = connection->client.call_tool(tool, std::move(arguments), quitting_);
  turn.unlock();
  if (result) return std::move(*result);

  // A child whose pipes broke is gone for good; an HTTP server may well answer the next call.
  if (connection->stdio && result.error().kind() == mcp::McpFailure::Transport)
    drop_broken(id, connection, result.error().detail());
  return fail(result.error());
}

void McpState::drop_broken(const std::string& id, const std::shared_ptr<Connection>& connection,
                           std::string reason) {
  const std::scoped_lock lock(mutex_);
  auto& slot = slots_[id];
  if (slot.connection != connection) return;
  slot.connection.reset();
  slot.last_error = std::move(reason);
}

}  // namespace tavix
