#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/known_secrets.h>
#include <tavix/base/mutex.h>
#include <tavix/mcp/client.h>

namespace tavix {

struct McpServerConfig;

mcp::McpServerSpec connect_spec(const McpServerConfig& server);

enum class ConnectMode {
  // The user asked: always connects anew, and undoes an earlier disconnect.
  Explicit,
  // The program asked: keeps a live connection, and refuses a server that the user disconnected.
  Lazy
};

enum class ToolAccess { Any, ReadOnly };

// The live MCP connections, by server id; what is saved is in the chat store. The application owns one, and
// it is safe on any thread. Connects of one server take turns, and so do calls; nothing else waits for them.
class McpState {
 public:
  using PendingConnect = std::function<Result<>()>;

  struct Status {
    bool connected = false;
    std::vector<std::string> tool_names;
    std::optional<std::string> last_error;  // absent while connected
  };

  // `quitting` ends every exchange in progress. `known`, when given, learns the secrets of each server that
  // is connected, and no result or failure holds one that it knows.
  McpState(const net::HttpClient& http, std::stop_token quitting, KnownSecrets* known = nullptr);

  // Blocks for the handshake. After a failure, an earlier connection is still there. `abandon` gives up on
  // the connect, and on the wait for one that is in progress, and leaves no error behind.
  Result<> connect(const McpServerConfig& server, ConnectMode mode, const std::stop_token& abandon = {});
  // The same, to be run later on a worker. A disconnect cancels it from now on, even before it has begun.
  PendingConnect prepare_connect(const McpServerConfig& server, ConnectMode mode);
  // Also ends connects in progress and calls that wait for a child. True when a connection was live.
  bool disconnect(const std::string& id);
  void disconnect_all();

  bool is_connected(const std::string& id) const;
  Status status(const std::string& id) const;
  // Sorted.
  std::vector<std::string> connected_servers() const;
  // As listed when the connection was made. The failure says why there is none.
  Result<std::vector<mcp::McpTool>> tools(const std::string& id) const;

  // Blocks until the server answers, and gives its result as it came. `cancel` abandons the call: the
  // connection stays, and the answer, should it come later, is dropped.
  Result<json::Value> call_tool(const std::string& id, std::string_view tool, json::Value arguments,
                                ToolAccess access, const std::stop_token& cancel = {});

 private:
  struct Connection;

  struct Slot {
    // Shared with the calls that use it. Letting go may end a process, so never do that under the lock.
    std::shared_ptr<Connection> connection;
    std::optional<std::string> last_error;
    bool disconnected = false;
    // Stopped and replaced by every disconnect.
    std::stop_source exchanges;
    // Held for the whole of a connect, and taken before `mutex_`, by trying, so that a wait for it can be
    // abandoned.
    std::mutex connect_turn;
  };

  Result<> run_connect(Slot& slot, const McpServerConfig& server, ConnectMode mode,
                       const std::stop_token& cancel, const std::stop_token& abandon);
  Result<std::shared_ptr<Connection>> open_connection(const McpServerConfig& server,
                                                      const std::stop_token& cancel,
                                                      const std::stop_token& abandon) const;
  Result<std::shared_ptr<Connection>> find_connection(const std::string& id) const;
  void drop_broken(const std::string& id, const std::shared_ptr<Connection>& connection, std::string reason);

  std::string concealed(std::string_view text) const;

  const net::HttpClient& http_;
  const std::stop_token quitting_;
  KnownSecrets* const known_;
  // Guards the map and its slots, and is never held during an exchange. No slot is ever removed.
  mutable Mutex mutex_;
  std::map<std::string, Slot> slots_ GUARDED_BY(mutex_);
};

}  // namespace tavix
