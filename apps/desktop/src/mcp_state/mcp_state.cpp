/*
 * Keeps one slot for each server id and runs connects and tool calls against it from any thread. A
 * connect takes the slot's turn, opens a client without holding the main lock, and then puts the
 * new connection in the slot if nothing has stopped it meanwhile. A call takes a shared pointer to
 * the connection out of the slot and waits for the client's own turn. A disconnect waits for
 * neither turn: it empties the slot and stops the token that those exchanges watch. Failures stay
 * in the slot to explain later why there is no connection.
 */
#include "mcp_state/mcp_state.h"

#include <algorithm>
#include <thread>
#include <utility>

#include <tavix/base/known_secrets.h>
#include <tavix/base/wait.h>

#include "chat_store/mcp_servers.h"

namespace tavix {
namespace {

// A turn on a server is taken by trying, so that a stop ends the wait; a timed lock would serve as well, but
// waits on a clock that the thread sanitizer does not follow.
constexpr auto turn_poll = 5ms;
constexpr std::string_view call_abandoned = "The MCP call was abandoned.";
constexpr std::string_view program_quitting = "the program is quitting";

std::unexpected<Error> fail_disconnected(std::string_view id) {
  return fail("MCP server disconnected in Integrations: {}", id);
}

}  // namespace

mcp::McpServerSpec connect_spec(const McpServerConfig& server) {
  return {.command = server.command,
          .args = server.args,
          .url = server.url,
          .env = server.env,
          .headers = server.headers};
}

// Calls share it, so it can outlive its place in the slot. The tools and the token never change
// and may be read freely, while `client` is used only by the holder of `client_turn`.
// `disconnected` is the token that the connect itself ran under, so the disconnect that cancels a
// connect also reaches calls on its connection.
struct McpState::Connection {
  Connection(mcp::McpClient opened, std::vector<mcp::McpTool> listed, bool is_stdio, std::stop_token cancel)
      : tools(std::move(listed)),
        stdio(is_stdio),
        disconnected(std::move(cancel)),
        client(std::move(opened)) {}

  bool offers_read_only(std::string_view name) const {
    // A tool that the server did not list counts as not read-only, so it is refused as well.
    return std::ranges::any_of(tools,
                               [&](const auto& tool) { return tool.name == name && tool.is_read_only(); });
  }

  const std::vector<mcp::McpTool> tools;
  const bool stdio;
  const std::stop_token disconnected;
  // Taken by trying, so that a call waiting behind another can be abandoned.
  std::mutex client_turn;
  mcp::McpClient client;
};

McpState::McpState(const net::HttpClient& http, std::stop_token quitting, KnownSecrets* known)
    : http_(http), quitting_(std::move(quitting)), known_(known) {}

std::string McpState::concealed(std::string_view text) const {
  return known_ ? known_->conceal(text) : std::string(text);
}

Result<> McpState::connect(const McpServerConfig& server, ConnectMode mode, const std::stop_token& abandon) {
  MutexLock lock(mutex_);
  auto& slot = slots_[server.id];
  // Taken under the lock, since a disconnect replaces the source under it. The slot can be used
  // after unlocking because a std::map does not move its elements and none is removed.
  const auto cancel = slot.exchanges.get_token();
  lock.unlock();
  return run_connect(slot, server, mode, cancel, abandon);
}

McpState::PendingConnect McpState::prepare_connect(const McpServerConfig& server, ConnectMode mode) {
  const MutexLock lock(mutex_);
  auto& slot = slots_[server.id];
  // The server is copied because the caller's may be gone by the time this runs. The slot and
  // `this` are not, so the McpState must outlive the returned function.
  return [this, &slot, server, mode, cancel = slot.exchanges.get_token()] {
    return run_connect(slot, server, mode, cancel, {});
  };
}

Result<> McpState::run_connect(Slot& slot, const McpServerConfig& server, ConnectMode mode,
                               const std::stop_token& cancel, const std::stop_token& abandon) {
  const auto stopped = [&] { return cancel.stop_requested() || quitting_.stop_requested(); };
  // A quit is not the person's disconnect, and the log must not say that it was.
  const auto fail_stopped = [&] {
    return quitting_.stop_requested() ? fail(program_quitting) : fail_disconnected(server.id);
  };
  std::unique_lock turn(slot.connect_turn, std::defer_lock);
  while (!turn.try_lock()) {
    if (stopped()) return fail_stopped();
    if (abandon.stop_requested()) return fail(call_abandoned);
    std::this_thread::sleep_for(turn_poll);
  }
  {
    const MutexLock lock(mutex_);
    const bool lazy = mode == ConnectMode::Lazy;
    // Checked again because a disconnect may have come while this connect waited. Without it, the
    // last step of this block would clear the `disconnected` mark that the person had just set.
    if (stopped()) return fail_stopped();
    if (lazy && slot.disconnected) return fail_disconnected(server.id);
    // A lazy connect that waited behind another finds that one's connection here, and has nothing
    // left to do.
    if (lazy && slot.connection) return {};
    slot.disconnected = false;
  }

  // Outlives the lock below, and then holds whichever connection is not wanted.
  auto opened = open_connection(server, cancel, abandon);
  const MutexLock lock(mutex_);
  // A disconnect during the handshake could not take a connection that was not yet in the slot, so
  // the new one is given up here. A stop or an abandoned connect leaves `last_error` as it was.
  if (stopped()) return fail_stopped();
  if (!opened && abandon.stop_requested()) return fail(call_abandoned);
  if (!opened) {
    // An earlier connection stays in the slot and hides this error: status() and find_connection()
    // look at the connection first.
    slot.last_error = concealed(opened.error().message());
    return fail(*slot.last_error);
  }
  slot.connection.swap(*opened);
  slot.last_error.reset();
  return {};
}

Result<std::shared_ptr<McpState::Connection>> McpState::open_connection(const McpServerConfig& server,
                                                                        const std::stop_token& cancel,
                                                                        const std::stop_token& abandon) const
    try {
  if (server.unreadable) return fail(*server.unreadable);
  // Two links join three reasons to stop: a disconnect, the program's quitting and the caller's
  // own token.
  const LinkedStop ended(cancel, quitting_);
  const LinkedStop stop(ended.token(), abandon);
  const auto spec = connect_spec(server);
  // The secrets are taught before the client opens, so that they can already be concealed in the
  // message of a failed connect.
  if (known_) {
    const KnownSecrets::Batch batch(*known_);
    mcp::SecretFilter(spec).teach(*known_);
  }
  auto client = TRY(mcp::McpClient::open(spec, http_, known_));
  TRY(client.initialize(stop.token()));
  auto tools = TRY(client.list_tools(stop.token()));
  // Gets `cancel` and not the joined token: a caller who abandons its request later has no say
  // over a finished connection.
  return std::make_shared<Connection>(std::move(client), std::move(tools), spec.is_stdio(), cancel);
} catch (const std::exception& exception) {
  // Even a bug must leave the reason why the server is not connected.
  return fail("the MCP connect failed: {}", exception.what());
}

bool McpState::disconnect(const std::string& id) {
  // Declared before the lock and so destroyed after it, which lets the connection go once the
  // mutex is free.
  std::shared_ptr<Connection> taken;
  const MutexLock lock(mutex_);
  // Makes a slot even for an id not seen before, so that the mark also refuses a later lazy
  // connect.
  auto& slot = slots_[id];
  slot.disconnected = true;
  slot.last_error.reset();
  // Stops what runs under the old source and leaves a fresh one, without which every later connect
  // would start out cancelled.
  std::exchange(slot.exchanges, std::stop_source()).request_stop();
  taken.swap(slot.connection);
  return taken != nullptr;
}

void McpState::disconnect_all() {
  // Walks a copy of the ids, because disconnect() takes the mutex itself.
  for (const auto& id : connected_servers()) disconnect(id);
}

Result<std::shared_ptr<McpState::Connection>> McpState::find_connection(const std::string& id) const {
  const MutexLock lock(mutex_);
  if (const auto found = slots_.find(id); found != slots_.end()) {
    const auto& slot = found->second;
    // The copied pointer keeps the connection alive for the caller after the lock is released,
    // even if a disconnect empties the slot.
    if (slot.connection) return slot.connection;
    if (slot.disconnected) return fail_disconnected(id);
    // Reached only with no connection and no disconnect by the person, so the last failure is the
    // reason. A server with none of these gets the general message below.
    if (slot.last_error) return fail("MCP server {}: {}", id, *slot.last_error);
  }
  return fail("MCP server not connected: {}", id);
}

bool McpState::is_connected(const std::string& id) const {
  return find_connection(id).has_value();
}

McpState::Status McpState::status(const std::string& id) const {
  const MutexLock lock(mutex_);
  const auto found = slots_.find(id);
  if (found == slots_.end()) return {};
  const auto& slot = found->second;
  if (!slot.connection) return {.last_error = slot.last_error};

  Status status{.connected = true};
  for (const auto& tool : slot.connection->tools) status.tool_names.push_back(tool.name);
  return status;
}

std::vector<std::string> McpState::connected_servers() const {
  const MutexLock lock(mutex_);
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
                                        ToolAccess access, const std::stop_token& cancel_call) {
  const auto connection = TRY(find_connection(id));
  if (access == ToolAccess::ReadOnly && !connection->offers_read_only(tool))
    return fail("A read-only source is required.");

  // An HTTP call has a time limit, and may finish. Nothing but this ends the wait for a child.
  const auto cancel = connection->stdio ? connection->disconnected : std::stop_token();
  const LinkedStop abandon(cancel_call, quitting_);
  const LinkedStop stop(cancel, abandon.token());
  std::unique_lock turn(connection->client_turn, std::defer_lock);
  while (!turn.try_lock()) {
    // Leaves the loop without the turn; the checks below then choose the reason, with a disconnect
    // named before an abandoned call.
    if (stop.token().stop_requested()) break;
    std::this_thread::sleep_for(turn_poll);
  }
  if (cancel.stop_requested()) return fail_disconnected(id);
  if (!turn) return fail(call_abandoned);
  auto result = connection->client.call_tool(tool, std::move(arguments), stop.token());
  // The client is free again before the result is concealed, so the next call need not wait for
  // that.
  turn.unlock();
  // An answer that did arrive is returned even if a stop came at the same moment.
  if (result) return known_ ? known_->conceal_value(*result) : std::move(*result);
  if (cancel.stop_requested()) return fail_disconnected(id);
  if (abandon.token().stop_requested()) return fail(call_abandoned);

  // A child whose pipes broke is gone for good; an HTTP server may well answer the next call.
  if (connection->stdio && result.error().kind() == mcp::McpFailure::Transport)
    drop_broken(id, connection, concealed(result.error().detail()));
  return fail(concealed(result.error().message()));
}

void McpState::drop_broken(const std::string& id, const std::shared_ptr<Connection>& connection,
                           std::string reason) {
  const MutexLock lock(mutex_);
  auto& slot = slots_[id];
  // Another connect may have filled the slot since this call began: if the call failed on A and
  // the slot now holds B, B must stay.
  if (slot.connection != connection) return;
  // The caller still holds its own pointer, so this does not destroy the connection under the
  // lock.
  slot.connection.reset();
  slot.last_error = std::move(reason);
}

}  // namespace tavix
