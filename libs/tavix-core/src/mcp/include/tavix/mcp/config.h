// Reads the JSON configuration that MCP servers publish for their hosts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <tavix/mcp/error.h>
#include <tavix/mcp/server_spec.h>

namespace tavix::mcp {

struct NamedServer {
  std::string id;
  McpServerSpec spec;
  // Of the members that the server is given, each variable once for each place, in the order of places and
  // then of names.
  std::vector<EnvUse> env_uses;

  bool operator==(const NamedServer&) const = default;
};

// Takes {"mcpServers": {…}}, {"servers": {…}}, a bare map of servers or one server, and replaces each
// "${NAME}" from the program's environment. The servers come in the order of their names; two names may
// give the same id. A secret that goes into a server's arguments joins its `env` too.
McpResult<std::vector<NamedServer>> parse_mcp_servers_json(std::string_view pasted);

}  // namespace tavix::mcp
