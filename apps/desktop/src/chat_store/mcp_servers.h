#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/mcp/server_spec.h>

#include "chat_store/chat_store.h"

namespace tavix {

namespace sql {
class Executor;
}

// A saved MCP server: reached over HTTP when it has a `url`, started as a child process otherwise.
// The url, the arguments and the values of both maps may hold tokens, and are stored encrypted.
struct McpServerConfig {
  std::string id;
  std::string command;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::optional<std::string> plugin_id;
  std::string url;
  std::map<std::string, std::string> headers;
  // The variables of the program's environment that went into the server's configuration when it was
  // pasted. Only their names and places are kept.
  std::vector<mcp::EnvUse> env_uses;

  // Why the encrypted parts could not be read; they are then empty. Such a server can be listed, replaced
  // and removed, but connecting to it must fail with this.
  std::optional<Error> unreadable;

  bool operator==(const McpServerConfig&) const = default;
};

// A server whose secrets are encrypted, ready to be written.
struct SealedMcpServer {
  McpServerConfig row;
};

class McpServerStore : public StorePart {
 public:
  using StorePart::StorePart;

  // Oldest first.
  Result<std::vector<McpServerConfig>> list_mcp_servers();
  // A server that is replaced keeps its place in the list.
  Result<> upsert_mcp_server(const McpServerConfig& server);
  // The same in two halves, for a caller's transaction: sealing may wait for the keyring, so it comes before.
  Result<SealedMcpServer> seal(const McpServerConfig& server);
  Result<> upsert_mcp_server(sql::Executor& transaction, const SealedMcpServer& server);
  // False when there was none.
  Result<bool> delete_mcp_server(std::string_view id);
};

}  // namespace tavix
