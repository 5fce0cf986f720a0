#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mcp_state/saved_servers.h"

namespace tavix {

struct ComposioService {
  std::string endpoint;  // empty when this build has none
  std::string key_prefix;
};

// Composio offers the actions of many apps as the tools of one HTTP server, which is saved and connected like
// any other under the id "composio". Safe on any thread.
class Composio {
 public:
  Composio(ComposioService service, ChatStore& store, McpState& state, SavedMcpServers& servers);

  Result<McpServerView> connect(std::string_view key);
  // Forgets the key too. False when no server was saved.
  Result<bool> disconnect();
  // The apps that bots have used lately, sorted.
  Result<std::vector<std::string>> apps();

 private:
  const ComposioService service_;
  ChatStore& store_;
  McpState& state_;
  SavedMcpServers& servers_;
};

// The apps named in the stored payloads of tool calls.
std::vector<std::string> composio_apps_in(const std::vector<std::string>& payloads);

}  // namespace tavix
